// SPDX-License-Identifier: MIT
#include "card_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vyr::render {
namespace {

// A pixel's three bytes as one number, to compare and count colours.
std::uint32_t ColourAt(const std::uint8_t* data, std::size_t stride, int col, int row) {
  const std::uint8_t* p = data + static_cast<std::size_t>(row) * stride + static_cast<std::size_t>(col) * 3;
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
}

int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// The colour that most of the pixels around the block have: the block and a ring of one pixel
// about it. Counted over the ring too, because a one-pixel line fills half of the block it
// crosses, and only its surroundings tell the line from the ground.
std::uint32_t GroundAround(const TSurface& picture, int left, int top) {
  std::array<std::uint32_t, 16> colours{};
  std::array<int, 16> counts{};
  int kinds = 0;
  const int right = std::min(left + 3, picture.Width());
  const int bottom = std::min(top + 3, picture.Height());
  for (int row = std::max(top - 1, 0); row < bottom; ++row) {
    for (int col = std::max(left - 1, 0); col < right; ++col) {
      const std::uint32_t c = ColourAt(picture.Data(), picture.Stride(), col, row);
      int k = 0;
      while (k < kinds && colours[k] != c) ++k;
      if (k == kinds) colours[kinds++] = c;
      ++counts[k];
    }
  }
  // On a tie the colour met first wins, so that the same picture always gives the same card.
  int best = 0;
  for (int k = 1; k < kinds; ++k) {
    if (counts[k] > counts[best]) best = k;
  }
  return colours[best];
}

}  // namespace

TSurface CardPicture(const TSurface& picture) {
  const int width = (picture.Width() + 1) / 2;
  const int height = (picture.Height() + 1) / 2;
  TSurface card(width, height);
  const std::uint8_t* data = picture.Data();
  const std::size_t stride = picture.Stride();
  std::uint8_t* out = card.Data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int left = 2 * x, top = 2 * y;
      const int cols = std::min(2, picture.Width() - left), rows = std::min(2, picture.Height() - top);
      std::array<std::uint32_t, 4> block{};
      int n = 0;
      for (int row = top; row < top + rows; ++row) {
        for (int col = left; col < left + cols; ++col) block[n++] = ColourAt(data, stride, col, row);
      }
      std::uint32_t colour = block[0];
      if (std::any_of(block.begin(), block.begin() + n, [&](std::uint32_t c) { return c != block[0]; })) {
        // Of the block's colours, the one that stands out most from the ground it lies on:
        // a dark line on white and white text on a dark fill both keep their pixel.
        const std::uint32_t ground = GroundAround(picture, left, top);
        int farthest = -1;
        for (int k = 0; k < n; ++k) {
          const int d = Distance(block[k], ground);
          if (d > farthest) {
            farthest = d;
            colour = block[k];
          }
        }
      }
      std::uint8_t* p = out + static_cast<std::size_t>(y) * card.Stride() + static_cast<std::size_t>(x) * 3;
      p[0] = colour & 0xFF;
      p[1] = (colour >> 8) & 0xFF;
      p[2] = (colour >> 16) & 0xFF;
    }
  }
  return card;
}

}  // namespace vyr::render
