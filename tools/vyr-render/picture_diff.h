// SPDX-License-Identifier: MIT
// A learner's picture against the model answer's: how many pixels differ, and a picture that
// shows where. Colours are compared exactly: both pictures are the interpreter's own, so the
// same shapes give the same pixels, and any difference is a real one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "class_page.h"
#include "surface.h"
#include "types.h"

namespace vyr::render {

// The diff picture's colours are the page's legend's own (see class_page.h).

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
