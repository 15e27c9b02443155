# SPDX-License-Identifier: MIT
# The files' test sources, for the native build (tests/files) and the WebAssembly one
# (tests/web) alike, so that a new test file runs on both; a test that only the native build
# can run says so where it is written (native_only.h).
set(vyr_files_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/names_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program_file_test.cpp
)
# The page reads and writes no file and has neither libjpeg nor libpng: replacing a file, the
# recovery copies and the picture files are the native build's alone.
set(vyr_files_native_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/recovery_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/safe_file_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture_files_test.cpp
)
