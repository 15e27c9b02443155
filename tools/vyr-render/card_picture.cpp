// SPDX-License-Identifier: MIT
#include "card_picture.h"

namespace vyr::render {

// For now the card shows the picture itself.
TSurface CardPicture(const TSurface& picture) { return picture; }

}  // namespace vyr::render
