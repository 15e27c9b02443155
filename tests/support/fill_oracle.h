// SPDX-License-Identifier: MIT
// The border fill as its rule states it, one pixel at a time: what every quicker fill must
// give exactly.
#pragma once

#include <queue>
#include <utility>
#include <vector>

#include "surface.h"
#include "types.h"

namespace vyr::testing {

// Every pixel reachable from (col, row) through edge neighbours without meeting the border
// colour takes the fill colour. Nothing changes when the start pixel has the border colour or
// lies outside the surface.
inline void ReferenceFill(TSurface& s, int col, int row, TColor fill, TColor border) {
  if (!s.Contains(col, row) || s.Pixel(col, row) == border) return;
  std::vector<char> seen(static_cast<std::size_t>(s.Width()) * s.Height(), 0);
  std::queue<std::pair<int, int>> queue;
  queue.push({col, row});
  seen[static_cast<std::size_t>(row) * s.Width() + col] = 1;
  while (!queue.empty()) {
    const auto [c, r] = queue.front();
    queue.pop();
    s.SetPixel(c, r, fill);
    const std::pair<int, int> next[] = {{c - 1, r}, {c + 1, r}, {c, r - 1}, {c, r + 1}};
    for (const auto& [nc, nr] : next) {
      if (!s.Contains(nc, nr)) continue;
      char& mark = seen[static_cast<std::size_t>(nr) * s.Width() + nc];
      if (mark || s.Pixel(nc, nr) == border) continue;
      mark = 1;
      queue.push({nc, nr});
    }
  }
}

}  // namespace vyr::testing
