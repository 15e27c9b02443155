// SPDX-License-Identifier: MIT
// The tests that only the native build can run, marked where they are written: the
// interpreter's and the files' tests also run on the WebAssembly build, which has no
// fontconfig to find a font file and whose page reads and writes no file. There such a test
// is reported as skipped, with the reason.
#pragma once

#include <gtest/gtest.h>

// The first statement of a native-only test.
#ifdef __EMSCRIPTEN__
#define VYR_NATIVE_ONLY(reason) GTEST_SKIP() << "native build only: " << (reason)
#else
#define VYR_NATIVE_ONLY(reason) static_cast<void>(reason)
#endif
