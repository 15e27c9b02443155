// SPDX-License-Identifier: MIT
#include "picture_diff.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vyr::render {
namespace {

// A pixel is three bytes in red, green, blue order; white is all three at 0xFF.
bool IsWhite(const std::uint8_t* p) { return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF; }

void Put(std::uint8_t* p, TColor c) {
  p[0] = RedOf(c);
  p[1] = GreenOf(c);
  p[2] = BlueOf(c);
}

bool SameSize(const TSurface& a, const TSurface& b) { return a.Width() == b.Width() && a.Height() == b.Height(); }

}  // namespace

// Pictures of different sizes count every pixel of the larger width times the larger height as
// differing; for example 10×4 against 8×6 gives 10 × 6 = 60.
long DifferingPixels(const TSurface& learner, const TSurface& model) {
  if (!SameSize(learner, model)) {
    return static_cast<long>(std::max(learner.Width(), model.Width())) * std::max(learner.Height(), model.Height());
  }
  const std::uint8_t* a = learner.Data();
  const std::uint8_t* b = model.Data();
  long differing = 0;
  // Most of a picture is equal: a run of equal rows is passed in one comparison.
  const std::size_t stride = learner.Stride();
  for (std::size_t row = 0; row < static_cast<std::size_t>(learner.Height()); ++row) {
    const std::uint8_t* ra = a + row * stride;
    const std::uint8_t* rb = b + row * stride;
    // A row equal in all its stride bytes adds nothing; otherwise each three-byte pixel of the row
    // is compared on its own.
    if (std::memcmp(ra, rb, stride) == 0) continue;
    for (std::size_t col = 0; col < static_cast<std::size_t>(learner.Width()); ++col) {
      differing += std::memcmp(ra + 3 * col, rb + 3 * col, 3) != 0;
    }
  }
  return differing;
}

// The diff always has the learner's size; when the sizes differ, every pixel is marked extra and
// the count comes from DifferingPixels.
TSurface DiffPicture(const TSurface& learner, const TSurface& model, long* differing) {
  TSurface diff(learner.Width(), learner.Height());
  const bool comparable = SameSize(learner, model);
  // The dimmed value of each byte; white stays white, so the diff's background is the picture's.
  static const std::array<std::uint8_t, 256> kDim = [] {
    std::array<std::uint8_t, 256> dim{};
    // Dimming is taken from the red channel alone and applied to each byte, so one table serves
    // all three channels.
    for (int v = 0; v < 256; ++v) dim[static_cast<std::size_t>(v)] = RedOf(DiffDimmed(MakeColor(v, 0, 0)));
    return dim;
  }();
  const std::size_t stride = learner.Stride();
  long count = 0;
  for (std::size_t row = 0; row < static_cast<std::size_t>(learner.Height()); ++row) {
    const std::uint8_t* a = learner.Data() + row * stride;
    const std::uint8_t* b = model.Data() + row * stride;
    std::uint8_t* d = diff.Data() + row * stride;
    // Most rows are equal throughout, and are dimmed byte by byte.
    if (comparable && std::memcmp(a, b, stride) == 0) {
      // (v + 765) / 4 as a shift, which the compiler can do many bytes at a time.
      static_assert(DiffDimmed(MakeColor(1, 254, 0)) == MakeColor((1 + 765) / 4, (254 + 765) / 4, 765 / 4));
      // For example 0 gives 765 >> 2 = 191 and 255 gives 1020 >> 2 = 255, so white stays white.
      for (std::size_t k = 0; k < stride; ++k) d[k] = static_cast<std::uint8_t>((a[k] + 765u) >> 2);
      continue;
    }
    for (std::size_t col = 0; col < stride; col += 3) {
      if (comparable && std::memcmp(a + col, b + col, 3) == 0) {
        d[col] = kDim[a[col]];
        d[col + 1] = kDim[a[col + 1]];
        d[col + 2] = kDim[a[col + 2]];
        continue;
      }
      ++count;
      // Only a pixel that differs gets here: white in the learner's picture means ink of the
      // model's is missing; white in the model's means ink is extra; ink in both but of other
      // colours is other.
      if (comparable && IsWhite(a + col)) {
        Put(d + col, kDiffMissing);
      } else if (!comparable || IsWhite(b + col)) {
        Put(d + col, kDiffExtra);
      } else {
        Put(d + col, kDiffOther);
      }
    }
  }
  if (differing != nullptr) *differing = comparable ? count : DifferingPixels(learner, model);
  return diff;
}

namespace {
// The picture's name is taken to end with the extension; for example "cat.png" and ".png" give
// "cat", and so "cat.diff.png".
std::string Stem(std::string_view picture, std::string_view extension) {
  return std::string(picture.substr(0, picture.size() - extension.size()));
}
}  // namespace

std::string DiffPictureName(std::string_view picture, std::string_view extension) {
  return Stem(picture, extension).append(".diff.png");
}

std::string DiffCardPictureName(std::string_view picture, std::string_view extension) {
  return Stem(picture, extension).append(".diff.card.png");
}

}  // namespace vyr::render
