// SPDX-License-Identifier: MIT
// Picture files: the whole surface as a bitmap (24 bits a pixel), a JPEG or a PNG, each
// carrying exactly the surface's pixels (the JPEG within the losses of its quality).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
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
// The same picture with the filtered rows packed in runs of one byte only (zlib's run-length
// strategy), which on a small picture of flat fills and one-pixel lines, such as a class
// page's card, gives a file a tenth smaller in no more time (measured on the cards of
// bench/class_bench's class). It decodes to the same pixels.
std::vector<std::uint8_t> EncodePngInRuns(const TSurface& surface);
// A PNG of the surface's colours as a palette, for pictures of few colours such as the class
// mode's diff pictures: 1, 2, 4 or 8 bits a pixel, as few as the colours allow, compressed by
// runs; a surface of more than 256 colours is saved as EncodePng saves it.
std::vector<std::uint8_t> EncodeCompactPng(const TSurface& surface);

// Each encodes the whole file in memory first, then replaces the file safely (see
// safe_file.h), so that an encoder error leaves an existing file as it was.
void WriteBmpFile(const std::string& path, const TSurface& surface);
void WriteJpegFile(const std::string& path, const TSurface& surface);
void WritePngFile(const std::string& path, const TSurface& surface);

using TPictureWriter = void (*)(const std::string& path, const TSurface& surface);
using TPictureEncoder = std::vector<std::uint8_t> (*)(const TSurface& surface);

// A format a picture can be saved in, as the command line and the file names know it.
struct TPictureFormat {
  std::string_view word;  // what names it on a command line, in this case only
  // In lower case; a path's extension stands for the format in any case. A picture saved in the
  // format is given the first; an empty one stands for none.
  std::array<std::string_view, 2> extensions;
  TPictureWriter write;
  // The file's bytes, for a caller that writes them itself (the class mode, which flushes
  // its folder once rather than each file).
  TPictureEncoder encode;
};

// Every format a picture can be saved in, in the order a user is shown the extensions.
inline constexpr TPictureFormat kPictureFormats[] = {
    {"bmp", {".bmp"}, WriteBmpFile, EncodeBmp},
    {"jpg", {".jpg", ".jpeg"}, WriteJpegFile, EncodeJpeg},
    {"png", {".png"}, WritePngFile, EncodePng},
};

// The format that the word names, or null.
constexpr const TPictureFormat* PictureFormatOfWord(std::string_view word) {
  for (const TPictureFormat& format : kPictureFormats) {
    if (format.word == word) return &format;
  }
  return nullptr;
}

// The format that the extension of the path's last name stands for, or null.
const TPictureFormat* PictureFormatOfPath(std::string_view path);

}  // namespace vyr
