// SPDX-License-Identifier: MIT
// The bitmap file's bytes, made in memory: the file writer saves them, and the browser page
// hands them to the user as a download.
#pragma once

#include <cstdint>
#include <vector>

namespace vyr {

class TSurface;

// An uncompressed Windows bitmap, 24 bits a pixel, rows from the bottom up, with the
// resolution and the colour counts left at 0.
std::vector<std::uint8_t> EncodeBmp(const TSurface& surface);

}  // namespace vyr
