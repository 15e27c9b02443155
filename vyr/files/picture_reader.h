// SPDX-License-Identifier: MIT
// Pictures read back: the PNGs the renderer and the browser page save (8-bit RGB, RGBA with
// the alpha left out, or a palette, as the diff pictures are) and 24-bit bitmaps, into a surface of the file's
// own size. Anything else is refused with a message that says what the file is and what is taken.
#pragma once

#include <cstdint>
#include <span>

#include "surface.h"

namespace vyr {

// What a picture file's first bytes say it is.
enum class TPictureKind { pkPng, pkBmp, pkJpeg, pkOther };
TPictureKind PictureKindOf(std::span<const std::uint8_t> bytes);

// Each throws TVyrError for a file it does not take or that is cut short or damaged.
TSurface DecodePng(std::span<const std::uint8_t> bytes);
TSurface DecodeBmp(std::span<const std::uint8_t> bytes);

}  // namespace vyr
