// SPDX-License-Identifier: MIT
// The layout of a text: characters one after another on the baseline of the cell, each
// moved on by its advance. The glyphs come from the glyph source of the build.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "codec.h"
#include "glyph_source.h"
#include "surface.h"
#include "text.h"

namespace vyr {
namespace {

constexpr double kScreenDpi = 96.0;
// The largest pixel size FreeType takes.
constexpr double kMaxPixelSize = 0xFFFF;

// Coordinates are 64-bit so that no start point or advance, however far out, can overflow.
void Blit(TSurface& surface, const TGlyph& glyph, std::int64_t pen, std::int64_t baseline, TColor color) {
  const std::uint8_t red = RedOf(color);
  const std::uint8_t green = GreenOf(color);
  const std::uint8_t blue = BlueOf(color);
  std::uint8_t* const data = surface.Data();
  const auto stride = static_cast<std::int64_t>(surface.Stride());
  for (const TRun& run : glyph.runs) {
    const std::int64_t row = baseline + run.dy;
    if (row < 0 || row >= surface.Height()) continue;
    const std::int64_t first = std::max<std::int64_t>(pen + run.dx, 0);
    const std::int64_t last = std::min<std::int64_t>(pen + run.dx + run.length, surface.Width());
    std::uint8_t* pixel = data + row * stride + first * 3;
    for (std::int64_t c = first; c < last; ++c, pixel += 3) {
      pixel[0] = red;
      pixel[1] = green;
      pixel[2] = blue;
    }
  }
}

}  // namespace

int PixelSizeOf(int points) {
  const double pixels = std::nearbyint(points * kScreenDpi / 72.0);
  if (pixels > kMaxPixelSize) throw TVyrError("文字の大きさ " + std::to_string(points) + " ポイントは大きすぎます");
  return pixels < 1 ? 0 : static_cast<int>(pixels);
}

void PaintText(TSurface& surface, int col, int row, std::string_view text, TColor color, int points) {
  const int pixelSize = PixelSizeOf(points);
  if (pixelSize == 0 || text.empty()) return;
  WithGlyphSource([&](TGlyphSource& font) {
    const std::int64_t baseline = std::int64_t{row} + font.CellAt(pixelSize).ascent;
    std::int64_t pen = col;
    for (std::size_t pos = 0; pos < text.size();) {
      const TGlyph& glyph = font.GlyphOf(DecodeCp932Char(text, pos), pixelSize);
      Blit(surface, glyph, pen, baseline, color);
      pen += glyph.advance;
    }
  });
}

TTextExtent MeasureText(std::string_view text, int points) {
  const int pixelSize = PixelSizeOf(points);
  if (pixelSize == 0) return {};
  TTextExtent extent;
  WithGlyphSource([&](TGlyphSource& font) {
    const TCell cell = font.CellAt(pixelSize);
    extent = {0, cell.ascent + cell.descent, cell.ascent};
    for (std::size_t pos = 0; pos < text.size();) {
      extent.width += font.GlyphOf(DecodeCp932Char(text, pos), pixelSize).advance;
    }
  });
  return extent;
}

}  // namespace vyr
