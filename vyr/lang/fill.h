// SPDX-License-Identifier: MIT
// The memory of the border fill (TSurface::FloodFill, in fill.cpp), kept by each surface so
// that every fill reuses it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vyr {

// One bit a pixel in 64-bit words, each row starting a word: the pixels a fill has taken, the
// pixels of the border colour, and which of the border words have been found. Between fills
// the marks and the found flags are all clear, so a fill clears only the rows it used and a
// small fill costs no more than its own rows.
struct TFillScratch {
  std::vector<std::uint64_t> marks;
  std::vector<std::uint64_t> borders;
  std::vector<std::uint8_t> known;

  // Makes the three right for a surface of width by height pixels, all clear, unless they
  // already are, and gives the number of words a row. The flags are sized last and are the
  // ones checked, so a sizing that failed half way is done again in full.
  std::size_t FitTo(int width, int height) {
    const std::size_t rowWords = (static_cast<std::size_t>(width) + 63) / 64;
    const std::size_t words = rowWords * height;
    if (known.size() != words) {
      marks.assign(words, 0);
      borders.assign(words, 0);
      known.assign(words, 0);
    }
    return rowWords;
  }
};

}  // namespace vyr
