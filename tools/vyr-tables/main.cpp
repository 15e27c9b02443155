// SPDX-License-Identifier: MIT
// vyr-tables: writes the glyph table of the browser build.
//
//   vyr-tables FOLDER
//
// It is taken from this build's own codec and renderer by calling them over every code, so
// that the browser draws exactly as they do:
//   FOLDER/glyph_table.inc  the strokes that TEXT draws for every character the codec
//                           decodes, raw bytes included, as monochrome bitmaps with their
//                           offsets and advances, and the character cell.
// The browser's code page 932 tables are the native build's own (make_cp932_table).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "glyph_source.h"
#include "lang.h"

namespace {

using vyr::DecodeCp932Char;

struct TCode {
  std::string bytes;
  char32_t decoded;
  char32_t mark;  // the form mark that keeps a second code, or 0
};

// Every code the codec reads as one character: each byte alone, and each pair of a lead
// byte and a byte after it that decodes as one.
std::vector<TCode> Codes() {
  std::vector<TCode> codes;
  for (int b = 0; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    std::size_t pos = 0;
    char32_t mark = 0;
    const char32_t c = DecodeCp932Char(one, pos, mark);
    codes.push_back({one, c, mark});
  }
  for (int lead = 0; lead < 256; ++lead) {
    if (!vyr::IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0; trail < 256; ++trail) {
      const std::string two{static_cast<char>(lead), static_cast<char>(trail)};
      std::size_t pos = 0;
      char32_t mark = 0;
      const char32_t c = DecodeCp932Char(two, pos, mark);
      if (pos == 2) codes.push_back({two, c, mark});
    }
  }
  return codes;
}

struct TBitmap {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bits;  // rows from the top, packed from the high bit, no padding
};

TBitmap BitmapOf(const vyr::TGlyph& glyph) {
  TBitmap b;
  if (glyph.runs.empty()) return b;
  int right = INT32_MIN;
  int bottom = INT32_MIN;
  b.left = INT32_MAX;
  b.top = INT32_MAX;
  for (const vyr::TRun& run : glyph.runs) {
    b.left = std::min(b.left, run.dx);
    b.top = std::min(b.top, run.dy);
    right = std::max(right, run.dx + run.length);
    bottom = std::max(bottom, run.dy + 1);
  }
  b.width = right - b.left;
  b.height = bottom - b.top;
  b.bits.assign((static_cast<std::size_t>(b.width) * b.height + 7) / 8, 0);
  for (const vyr::TRun& run : glyph.runs) {
    for (int x = run.dx; x < run.dx + run.length; ++x) {
      const std::size_t bit = static_cast<std::size_t>(run.dy - b.top) * b.width + (x - b.left);
      b.bits[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
    }
  }
  return b;
}

void WriteGlyphs(std::ostream& out, const std::vector<TCode>& codes) {
  std::set<char32_t> characters;
  for (const TCode& code : codes) characters.insert(code.decoded);
  const int pixelSize = vyr::PixelSizeOf(vyr::kTextPoints);

  std::ostringstream entries;
  std::vector<std::uint8_t> pool;
  std::map<std::vector<std::uint8_t>, std::size_t> shared;
  vyr::TCell cell{};
  int overflows = 0;
  vyr::WithGlyphSource([&](vyr::TGlyphSource& font) {
    cell = font.CellAt(pixelSize);
    int n = 0;
    for (const char32_t c : characters) {
      const vyr::TGlyph& glyph = font.GlyphOf(c, pixelSize);
      const TBitmap b = BitmapOf(glyph);
      if (b.width > 255 || b.height > 255 || b.left < -128 || b.left > 127 || b.top < -128 || b.top > 127 ||
          glyph.advance < -128 || glyph.advance > 127) {
        ++overflows;
      }
      std::vector<std::uint8_t> key = b.bits;
      key.push_back(static_cast<std::uint8_t>(b.width));
      auto [it, added] = shared.emplace(key, pool.size());
      if (added) pool.insert(pool.end(), b.bits.begin(), b.bits.end());
      entries << (n++ % 3 == 0 ? "\n" : " ") << "{0x" << std::hex << static_cast<unsigned>(c) << std::dec << ", "
              << glyph.advance << ", " << b.left << ", " << b.top << ", " << b.width << ", " << b.height << ", "
              << it->second << "},";
    }
  });
  if (overflows > 0) throw vyr::TVyrError("a glyph does not fit the table's fields");

  out << "// Made by vyr-tables from the native renderer's face. Do not edit.\n";
  out << "constexpr int kTablePixelSize = " << pixelSize << ";\n";
  out << "constexpr int kCellAscent = " << cell.ascent << ";\n";
  out << "constexpr int kCellHeight = " << cell.ascent + cell.descent << ";\n";
  out << "// Rows from the top, packed from the high bit with no padding between rows.\n";
  out << "constexpr std::uint8_t kGlyphBits[] = {";
  for (std::size_t i = 0; i < pool.size(); ++i)
    out << (i % 24 == 0 ? "\n" : "") << static_cast<unsigned>(pool[i]) << ",";
  out << "0};\n";
  out << "struct TGlyphEntry {\n  char32_t c;\n  std::int8_t advance;\n  std::int8_t left;\n  std::int8_t top;\n"
         "  std::uint8_t width;\n  std::uint8_t height;\n  std::uint32_t bits;\n};\n";
  out << "// In the order of the code points; left and top from the pen on the baseline.\n";
  out << "constexpr TGlyphEntry kGlyphs[] = {" << entries.str() << "\n};\n";
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary);
  file << text;
  file.close();
  if (!file) throw vyr::TVyrError("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: vyr-tables FOLDER\n";
    return 2;
  }
  try {
    const std::string folder = argv[1];
    const std::vector<TCode> codes = Codes();
    std::ostringstream glyphs;
    WriteGlyphs(glyphs, codes);
    WriteFile(folder + "/glyph_table.inc", glyphs.str());
  } catch (const std::exception& e) {
    std::cerr << "vyr-tables: " << e.what() << '\n';
    return 2;
  }
  return 0;
}
