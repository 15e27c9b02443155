// SPDX-License-Identifier: MIT
// The picture as a card of the class page shows it: smaller than the picture, and made so
// that no one-pixel line of the picture is lost in the reduction.
#pragma once

#include "surface.h"

namespace vyr::render {

TSurface CardPicture(const TSurface& picture);

}  // namespace vyr::render
