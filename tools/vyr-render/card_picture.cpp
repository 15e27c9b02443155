// SPDX-License-Identifier: MIT
#include "card_picture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace vyr::render {
namespace {

// A pixel's three bytes as one number, to compare and count colours.
std::uint32_t ColourOf(const std::uint8_t* p) {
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
// crosses, and only its surroundings tell the line from the ground. On a tie the colour met
// first, row by row, wins, so that the same picture always gives the same card.
std::uint32_t GroundAround(const TSurface& picture, int left, int top) {
  // Up to 16 pixels, the places past an edge holding what no pixel's colour is, so that each
  // colour is counted over all 16 places in one pass the compiler can make wide.
  constexpr std::uint32_t kNoPixel = 0xFF000000;
  std::array<std::uint32_t, 16> window;
  window.fill(kNoPixel);
  int n = 0;
  const int first = std::max(left - 1, 0);
  const int right = std::min(left + 3, picture.Width());
  const int bottom = std::min(top + 3, picture.Height());
  for (int row = std::max(top - 1, 0); row < bottom; ++row) {
    const std::uint8_t* p =
        picture.Data() + static_cast<std::size_t>(row) * picture.Stride() + static_cast<std::size_t>(first) * 3;
    for (int col = first; col < right; ++col, p += 3) window[n++] = ColourOf(p);
  }
  // The colours in the order they are met, each counted once; a colour met later can only
  // win with more pixels than are left uncounted.
  std::uint32_t uncounted = (1u << n) - 1;
  std::uint32_t ground = window[0];
  int most = 0;
  while (uncounted != 0) {
    const std::uint32_t colour = window[std::countr_zero(uncounted)];
    std::uint32_t same = 0;
    for (int k = 0; k < 16; ++k) same |= static_cast<std::uint32_t>(window[k] == colour) << k;
    const int count = std::popcount(same);
    if (count > most) {
      most = count;
      ground = colour;
    }
    uncounted &= ~same;
    if (std::popcount(uncounted) <= most) break;
  }
  return ground;
}

}  // namespace

TSurface CardPicture(const TSurface& picture) {
  const int width = (picture.Width() + 1) / 2;
  const int height = (picture.Height() + 1) / 2;
  TSurface card(width, height);
  const std::uint8_t* data = picture.Data();
  const std::size_t stride = picture.Stride();
  for (int y = 0; y < height; ++y) {
    const int top = 2 * y;
    const int rows = std::min(2, picture.Height() - top);
    const std::uint8_t* upper = data + static_cast<std::size_t>(top) * stride;
    const std::uint8_t* lower = rows == 2 ? upper + stride : upper;
    std::uint8_t* out = card.Data() + static_cast<std::size_t>(y) * card.Stride();
    for (int x = 0; x < width; ++x, out += 3) {
      const int left = 2 * x;
      const int cols = std::min(2, picture.Width() - left);
      const std::uint8_t* a = upper + static_cast<std::size_t>(left) * 3;
      const std::uint8_t* b = lower + static_cast<std::size_t>(left) * 3;
      // Most blocks of a drawing are of one colour, and are told at once from their bytes. A
      // block at an odd bottom edge has its upper row as its lower one.
      const bool plain =
          cols == 2 ? std::memcmp(a, a + 3, 3) == 0 && std::memcmp(a, b, 6) == 0 : std::memcmp(a, b, 3) == 0;
      if (plain) {
        std::memcpy(out, a, 3);
        continue;
      }
      std::array<std::uint32_t, 4> block{};
      int n = 0;
      for (const std::uint8_t* row : {a, b}) {
        for (int col = 0; col < cols; ++col) block[n++] = ColourOf(row + col * 3);
        if (rows == 1) break;
      }
      // Of the block's colours, the one that stands out most from the ground it lies on: a
      // dark line on white and white text on a dark fill both keep their pixel.
      const std::uint32_t ground = GroundAround(picture, left, top);
      std::uint32_t colour = block[0];
      int farthest = -1;
      for (int k = 0; k < n; ++k) {
        const int d = Distance(block[k], ground);
        if (d > farthest) {
          farthest = d;
          colour = block[k];
        }
      }
      out[0] = colour & 0xFF;
      out[1] = (colour >> 8) & 0xFF;
      out[2] = (colour >> 16) & 0xFF;
    }
  }
  return card;
}

}  // namespace vyr::render
