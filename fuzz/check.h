// SPDX-License-Identifier: MIT
// The fuzz targets' check of what must hold for every input: a broken invariant stops the
// run as a crash, which libFuzzer reports and keeps the input of.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace vyr::fuzz {

inline void Check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace vyr::fuzz
