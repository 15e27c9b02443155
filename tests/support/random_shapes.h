// SPDX-License-Identifier: MIT
// Random pictures of outlines, closed and open, for the tests that compare a fill with its rule.
#pragma once

#include <random>
#include <span>

#include "surface.h"
#include "types.h"

namespace vyr::testing {

struct TShapeCounts {
  int minShapes;
  int maxShapes;
  int minSides;
  int maxSides;
  bool strayPixels;  // a single pixel of a random colour beside each shape
};

// Draws the shapes on the surface: each a chain of segments in one of the colours, its points
// up to five pixels beyond the edges, so that some shapes are clipped.
inline void DrawRandomShapes(TSurface& s, std::mt19937& rng, std::span<const TColor> colours, const TShapeCounts& n) {
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  auto colour = [&] { return colours[static_cast<std::size_t>(uniform(0, static_cast<int>(colours.size()) - 1))]; };
  const int shapes = uniform(n.minShapes, n.maxShapes);
  for (int i = 0; i < shapes; ++i) {
    s.SetPenColor(colour());
    s.MoveTo(uniform(-5, s.Width() + 5), uniform(-5, s.Height() + 5));
    const int sides = uniform(n.minSides, n.maxSides);
    for (int k = 0; k < sides; ++k) s.LineTo(uniform(-5, s.Width() + 5), uniform(-5, s.Height() + 5));
    if (n.strayPixels) s.SetPixel(uniform(0, s.Width() - 1), uniform(0, s.Height() - 1), colour());
  }
}

}  // namespace vyr::testing
