// SPDX-License-Identifier: MIT
// Looking at a picture in a test: which pixels are painted, a pixel by the program's own
// coordinates, whether two surfaces are the same picture.
#pragma once

#include <algorithm>
#include <set>
#include <utility>

#include "surface.h"
#include "types.h"

namespace vyr::testing {

using TPoints = std::set<std::pair<int, int>>;

// Every pixel, as (column, row), whose colour differs from the background.
inline TPoints Painted(const TSurface& s, TColor background = 0xFFFFFF) {
  TPoints out;
  for (int r = 0; r < s.Height(); ++r)
    for (int c = 0; c < s.Width(); ++c)
      if (s.Pixel(c, r) != background) out.emplace(c, r);
  return out;
}

// The row of a program's y, which counts up from the bottom row of the picture.
constexpr int RowOf(int y) { return kPictureHeight - 1 - y; }

// The pixel of a program's point (x, y) on a picture-sized surface.
inline TColor At(const TSurface& s, int x, int y) { return s.Pixel(x, RowOf(y)); }

// Whether the two surfaces hold the same pixels; both must have the same size.
inline bool SamePixels(const TSurface& a, const TSurface& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() &&
         std::equal(a.Data(), a.Data() + a.Stride() * a.Height(), b.Data());
}

}  // namespace vyr::testing
