# SPDX-License-Identifier: MIT
# The code page 932 and glyph tables of the browser build come from a native build of this
# source tree, made first: its vyr-tables calls the native codec and renderer over every
# code, so the browser converts and draws as the native programs do.
set(VYR_NATIVE_BUILD "${CMAKE_SOURCE_DIR}/build/default" CACHE PATH "The native build whose vyr-tables makes the browser's tables")
set(VYR_TABLES_TOOL "${VYR_NATIVE_BUILD}/tools/vyr-tables/vyr-tables")
if(NOT EXISTS "${VYR_TABLES_TOOL}")
  message(FATAL_ERROR "The web build takes its tables from a native build: build the native tool first, "
                      "with 'cmake --preset default && cmake --build --preset default --target vyr-tables', "
                      "or set VYR_NATIVE_BUILD to a native build that has it (no ${VYR_TABLES_TOOL}).")
endif()
set(VYR_TABLES_DIR "${CMAKE_BINARY_DIR}/tables")
file(MAKE_DIRECTORY "${VYR_TABLES_DIR}")
add_custom_command(
  OUTPUT "${VYR_TABLES_DIR}/cp932_table.inc" "${VYR_TABLES_DIR}/glyph_table.inc"
  COMMAND "${VYR_TABLES_TOOL}" "${VYR_TABLES_DIR}"
  DEPENDS "${VYR_TABLES_TOOL}"
  COMMENT "Writing the code page 932 and glyph tables with the native vyr-tables"
  VERBATIM)
add_custom_target(vyr_tables DEPENDS "${VYR_TABLES_DIR}/cp932_table.inc" "${VYR_TABLES_DIR}/glyph_table.inc")
