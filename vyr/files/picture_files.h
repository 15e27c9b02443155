// SPDX-License-Identifier: MIT
// Picture files: the whole surface as a bitmap (24 bits a pixel), a JPEG or a PNG, each
// carrying exactly the surface's pixels (the JPEG within the losses of its quality).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bmp_encoder.h"

namespace vyr {

class TSurface;

// Baseline JFIF, quality 90, float DCT, the library's defaults otherwise.
// Throws TVyrError "JPEG エラー #%d" with the library's message number.
std::vector<std::uint8_t> EncodeJpeg(const TSurface& surface);
// 8-bit RGB PNG without interlacing, compressed for speed (zlib level 2, the Up filter). Throws TVyrError "PNG エラー:
// %s" with the library's message.
std::vector<std::uint8_t> EncodePng(const TSurface& surface);

// Each encodes the whole file in memory first, then replaces the file safely (see
// safe_file.h), so that an encoder error leaves an existing file as it was.
void WriteBmpFile(const std::string& path, const TSurface& surface);
void WriteJpegFile(const std::string& path, const TSurface& surface);
void WritePngFile(const std::string& path, const TSurface& surface);

}  // namespace vyr
