// SPDX-License-Identifier: MIT
// The bitmap file's bytes, made in memory: the file writer saves them, and the browser page
// hands them to the user as a download.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace vyr {

class TSurface;

// An uncompressed Windows bitmap, 24 bits a pixel, rows from the bottom up, with the
// resolution and the colour counts left at 0.
std::vector<std::uint8_t> EncodeBmp(const TSurface& surface);

// The same bytes in pieces, in order: the headers, then each row. A save writes them as they
// come, so that it never holds the whole file beside the picture.
void EncodeBmpInPieces(const TSurface& surface, const std::function<void(std::span<const std::uint8_t>)>& put);

}  // namespace vyr
