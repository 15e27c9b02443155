# SPDX-License-Identifier: MIT
# The interpreter's test sources, for the native build (tests/lang) and the WebAssembly one
# (tests/web) alike, so that a new test file runs on both; a test that only the native build
# can run says so where it is written (native_only.h).
set(vyr_lang_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/classifier_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parser_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/surface_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/primitives_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/driver_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/describe_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/listing_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codec_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp
)
# The web build has no threads, no face found on the machine to remember, and no converter to
# hold the codec's tables against.
set(vyr_lang_native_test_sources
  ${CMAKE_CURRENT_LIST_DIR}/font_memory_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/threads_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codec_platform_test.cpp
)
