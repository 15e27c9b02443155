// SPDX-License-Identifier: MIT
// The picture as a card of the class page shows it: smaller than the picture, and made so
// that no one-pixel line of the picture is lost in the reduction. Each block of 2 × 2 pixels
// becomes one pixel (a block at an odd right or bottom edge is narrower): a block of one
// colour keeps it, any other takes the one of its colours that stands out most from the
// colour most of the pixels around it have. The card shows it at its own size, one pixel of
// the card picture to one pixel of the page, so the browser scales nothing away.
#pragma once

#include "surface.h"

namespace vyr::render {

TSurface CardPicture(const TSurface& picture);

}  // namespace vyr::render
