// SPDX-License-Identifier: MIT
#include "bmp_encoder.h"

#include "surface.h"

namespace vyr {
namespace {

// Little-endian, as the bitmap headers store numbers; only the value's low 16 bits are written.
void PutLe16(std::uint8_t* at, std::uint32_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::uint8_t* at, std::uint32_t value) {
  PutLe16(at, value);
  PutLe16(at + 2, value >> 16);
}

}  // namespace

void EncodeBmpInPieces(const TSurface& surface, const std::function<void(std::span<const std::uint8_t>)>& put) {
  constexpr std::uint32_t kHeadersSize = 14 + 40;
  const auto width = static_cast<std::uint32_t>(surface.Width());
  const auto height = static_cast<std::uint32_t>(surface.Height());
  // Rows pad to a multiple of 4 bytes: width 5 gives 15 bytes, rounded up to 16.
  const std::uint32_t rowSize = (width * 3 + 3) / 4 * 4;
  const std::uint32_t imageSize = rowSize * height;

  // Compression, resolution and colour counts stay 0.
  std::uint8_t header[kHeadersSize] = {};
  header[0] = 'B';
  header[1] = 'M';
  // Offset 2 holds the file's size and 10 where the pixels begin; 14 starts the 40-byte info
  // header.
  PutLe32(header + 2, kHeadersSize + imageSize);
  PutLe32(header + 10, kHeadersSize);
  PutLe32(header + 14, 40);
  PutLe32(header + 18, width);
  PutLe32(header + 22, height);  // positive: the bottom row comes first
  PutLe16(header + 26, 1);
  PutLe16(header + 28, 24);
  PutLe32(header + 34, imageSize);
  put(header);

  // The padding at each row's end stays 0.
  std::vector<std::uint8_t> line(rowSize, 0);
  for (std::uint32_t row = 0; row < height; ++row) {
    // The surface's bottom row goes first, read with the surface's own stride, which need not
    // equal rowSize.
    const std::uint8_t* from = surface.Data() + static_cast<std::size_t>(height - 1 - row) * surface.Stride();
    std::uint8_t* to = line.data();
    for (std::uint32_t col = 0; col < width; ++col, from += 3, to += 3) {
      // The bitmap stores each pixel as blue, green, red, so the first and third bytes swap
      // places.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
    put(line);
  }
}

std::vector<std::uint8_t> EncodeBmp(const TSurface& surface) {
  std::vector<std::uint8_t> file;
  // Reserves the whole file's size, so the appends never reallocate.
  file.reserve(14 + 40 + static_cast<std::size_t>((surface.Width() * 3 + 3) / 4 * 4) * surface.Height());
  EncodeBmpInPieces(
      surface, [&file](std::span<const std::uint8_t> piece) { file.insert(file.end(), piece.begin(), piece.end()); });
  return file;
}

}  // namespace vyr
