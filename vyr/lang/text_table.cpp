// SPDX-License-Identifier: MIT
// Glyphs for the browser build, which has neither FreeType nor fontconfig: the table that
// vyr-tables writes from the native renderer's face at the size of TEXT.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>

#include "codec.h"
#include "glyph_source.h"
#include "text.h"
#include "types.h"

namespace vyr {
namespace {

#include "glyph_table.inc"

class TTableFont final : public TGlyphSource {
 public:
  TCell CellAt(int pixelSize) const override {
    CheckSize(pixelSize);
    return {kCellAscent, kCellHeight - kCellAscent};
  }

  const TGlyph& GlyphOf(char32_t c, int pixelSize) override {
    CheckSize(pixelSize);
    if (const auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    const TGlyphEntry* entry = Find(c);
    // Every code point the codec decodes is in the table; anything else shows the box of
    // a byte that is no character.
    if (entry == nullptr) entry = RawByteBox();
    TGlyph glyph;
    if (entry != nullptr) {
      glyph.advance = entry->advance;
      AppendRuns(glyph.runs, entry->width, entry->height, entry->left, entry->top,
                 [entry](int x, int y) { return Inked(*entry, x, y); });
    }
    return glyphs_.emplace(c, std::move(glyph)).first->second;
  }

 private:
  static void CheckSize(int pixelSize) {
    if (pixelSize != kTablePixelSize) {
      throw TVyrError("文字の大きさ " + std::to_string(pixelSize) + " ピクセルの字形はありません");
    }
  }

  static const TGlyphEntry* Find(char32_t c) {
    const auto* it = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), c,
                                      [](const TGlyphEntry& e, char32_t k) { return e.c < k; });
    return it != std::end(kGlyphs) && it->c == c ? it : nullptr;
  }

  // The glyph of the first raw byte in the table: every raw byte has the same.
  static const TGlyphEntry* RawByteBox() {
    const auto* it = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), kRawByteBase,
                                      [](const TGlyphEntry& e, char32_t k) { return e.c < k; });
    return it != std::end(kGlyphs) && it->c <= kRawByteBase + 0xFF ? it : nullptr;
  }

  static bool Inked(const TGlyphEntry& e, int x, int y) {
    const std::size_t bit = static_cast<std::size_t>(y) * e.width + x;
    return (kGlyphBits[e.bits + bit / 8] & (0x80 >> (bit % 8))) != 0;
  }

  // The table holds a few thousand glyphs; a picture uses a few hundred at most.
  std::unordered_map<char32_t, TGlyph> glyphs_;
};

}  // namespace

// The browser has no font files: its one face is the table.
TFontFile FindFontFile(std::span<const std::string_view>) {
  throw TVyrError("フォントファイルはありません：字形は表から描きます");
}

void WithGlyphSource(const std::function<void(TGlyphSource&)>& use) {
  static std::mutex mutex;
  static TTableFont font;
  const std::lock_guard lock(mutex);
  use(font);
}

}  // namespace vyr
