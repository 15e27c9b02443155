// Picture files: the whole surface as a bitmap (24 bits a pixel), a JPEG or a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vyr {

class Surface;

std::vector<std::uint8_t> EncodeBmp(const Surface& surface);
// Baseline JFIF, quality 90, float DCT. Throws VyrError "JPEG エラー #%d".
std::vector<std::uint8_t> EncodeJpeg(const Surface& surface);
// 8-bit RGB PNG.
std::vector<std::uint8_t> EncodePng(const Surface& surface);

// Each encodes, then replaces the file safely (see safe_file.h).
void WriteBmpFile(const std::string& path, const Surface& surface);
void WriteJpegFile(const std::string& path, const Surface& surface);
void WritePngFile(const std::string& path, const Surface& surface);

}  // namespace vyr
