# SPDX-License-Identifier: MIT
# The code page 932 and glyph tables of the browser build come from a native build of this
# source tree, made first: the code page's are the very tables its codec converts with, and
# its vyr-tables calls the native codec and renderer over every code for the glyphs, so the
# browser converts and draws as the native programs do.
set(VYR_NATIVE_BUILD "${CMAKE_SOURCE_DIR}/build/default" CACHE PATH "The native build whose vyr-tables makes the browser's tables")
set(VYR_TABLES_TOOL "${VYR_NATIVE_BUILD}/tools/vyr-tables/vyr-tables")
set(VYR_NATIVE_CP932_TABLE "${VYR_NATIVE_BUILD}/vyr/lang/tables/cp932_table.inc")
if(NOT EXISTS "${VYR_TABLES_TOOL}" OR NOT EXISTS "${VYR_NATIVE_CP932_TABLE}")
  message(FATAL_ERROR "The web build takes its tables from a native build: build the native tool first, "
                      "with 'cmake --preset default && cmake --build --preset default --target vyr-tables', "
                      "or set VYR_NATIVE_BUILD to a native build that has it (no ${VYR_TABLES_TOOL} "
                      "or ${VYR_NATIVE_CP932_TABLE}).")
endif()
set(VYR_TABLES_DIR "${CMAKE_BINARY_DIR}/tables")
file(MAKE_DIRECTORY "${VYR_TABLES_DIR}")
add_custom_command(
  OUTPUT "${VYR_TABLES_DIR}/glyph_table.inc"
  COMMAND "${VYR_TABLES_TOOL}" "${VYR_TABLES_DIR}"
  DEPENDS "${VYR_TABLES_TOOL}"
  COMMENT "Writing the glyph table with the native vyr-tables"
  VERBATIM)
add_custom_command(
  OUTPUT "${VYR_TABLES_DIR}/cp932_table.inc"
  COMMAND "${CMAKE_COMMAND}" -E copy "${VYR_NATIVE_CP932_TABLE}" "${VYR_TABLES_DIR}/cp932_table.inc"
  DEPENDS "${VYR_NATIVE_CP932_TABLE}" "${VYR_TABLES_TOOL}"
  COMMENT "Taking the native build's code page 932 tables"
  VERBATIM)
add_custom_target(vyr_tables DEPENDS "${VYR_TABLES_DIR}/cp932_table.inc" "${VYR_TABLES_DIR}/glyph_table.inc")
