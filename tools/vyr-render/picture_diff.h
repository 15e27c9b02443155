// SPDX-License-Identifier: MIT
// A learner's picture against the model answer's: how many pixels differ, and a picture that
// shows where. Colours are compared exactly: both pictures are the interpreter's own, so the
// same shapes give the same pixels, and any difference is a real one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "surface.h"
#include "types.h"

namespace vyr::render {

// The strong colours of the diff picture, for the page's legend as well. A pixel is drawn
// when it is not white.
inline constexpr TColor kDiffMissing = MakeColor(0x00, 0x72, 0xB2);    // the model's drawn pixel, the learner's white
inline constexpr TColor kDiffExtra = MakeColor(0xD5, 0x5E, 0x00);      // the learner's drawn pixel, the model's white
inline constexpr TColor kDiffDifferent = MakeColor(0x00, 0x9E, 0x73);  // both drawn, in different colours

// A colour as the diff picture shows an equal pixel: two thirds of the way to white, so
// that the strong colours stand out from the learner's own drawing.
constexpr TColor DimmedColor(TColor c) {
  const auto dim = [](std::uint8_t v) { return static_cast<std::uint8_t>((v + 2 * 255) / 3); };
  return MakeColor(dim(RedOf(c)), dim(GreenOf(c)), dim(BlueOf(c)));
}

// The pixels whose colour differs; pictures of different sizes differ in every pixel of
// the larger.
long DifferingPixels(const TSurface& learner, const TSurface& model);

// The diff picture, of the learner's size (the model is of the same size); with `differing`,
// DifferingPixels too, found on the way.
TSurface DiffPicture(const TSurface& learner, const TSurface& model, long* differing = nullptr);

// The names of a picture's diff picture and of its reduced picture for the card: the
// picture's stem (the picture without `extension`) and ".diff.png", ".diff.card.png".
std::string DiffPictureName(std::string_view picture, std::string_view extension);
std::string DiffCardPictureName(std::string_view picture, std::string_view extension);

}  // namespace vyr::render
