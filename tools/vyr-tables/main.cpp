// SPDX-License-Identifier: MIT
// vyr-tables: writes the code page 932 tables and the glyph table of the browser build.
//
//   vyr-tables FOLDER
//
// Both are taken from this build's own codec and renderer by calling them over every code,
// so that the browser converts and draws exactly as they do:
//   FOLDER/cp932_table.inc  what DecodeCp932Char gives for every code, with the form mark
//                           of each second code, and what Utf8ToCp932 gives for every
//                           code point alone and followed by each form mark;
//   FOLDER/glyph_table.inc  the strokes that TEXT draws for every character the codec
//                           decodes, raw bytes included, as monochrome bitmaps with their
//                           offsets and advances, and the character cell.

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
#include "utf8.h"

namespace {

using vyr::DecodeCp932Char;
using vyr::Utf8ToCp932;

std::string Utf8Of(char32_t c) {
  std::string s;
  vyr::utf8::AppendUtf8(s, c);
  return s;
}

// The bytes as a number: one byte as it stands, two as lead * 256 + trail.
unsigned BytesKey(const std::string& bytes) {
  unsigned key = 0;
  for (const char ch : bytes) key = (key << 8) | static_cast<unsigned char>(ch);
  return key;
}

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

void WriteCodec(std::ostream& out, const std::vector<TCode>& codes) {
  out << "// Made by vyr-tables from the native codec. Do not edit.\n";
  out << "// Each byte alone, decoded.\nconstexpr char32_t kDecodeSingle[256] = {";
  for (int b = 0; b < 256; ++b)
    out << (b % 12 == 0 ? "\n" : " ") << "0x" << std::hex << static_cast<unsigned>(codes[b].decoded) << ",";
  out << std::dec << "\n};\n";

  // Double codes: lead * 256 + trail, the code point and the form (the mark's index from 1,
  // 0 for a preferred code), in the order of the codes.
  out << "struct TDoubleCode {\n  std::uint16_t bytes;\n  char16_t decoded;\n  std::uint8_t form;\n};\n";
  out << "constexpr TDoubleCode kDecodeDouble[] = {";
  int n = 0;
  for (const TCode& code : codes) {
    if (code.bytes.size() != 2) continue;
    if (code.decoded > 0xFFFF) throw vyr::TVyrError("a double code decodes outside the basic plane");
    const unsigned form = code.mark == 0 ? 0 : static_cast<unsigned>(code.mark - vyr::kMarkNecRow13) + 1;
    out << (n++ % 6 == 0 ? "\n" : " ") << "{0x" << std::hex << BytesKey(code.bytes) << ", 0x"
        << static_cast<unsigned>(code.decoded) << std::dec << ", " << form << "},";
  }
  out << "\n};\n";

  // Every character beyond ASCII and the raw bytes that does not become "?", in each form
  // whose code differs from the preferred one, in the order of code point and form.
  out << "struct TEncoding {\n  char32_t c;\n  std::uint8_t form;\n  std::uint16_t bytes;\n};\n";
  out << "// Every code point and form that does not encode as \"?\", in order; bytes as 0xXX or 0xLLTT.\n";
  out << "constexpr TEncoding kEncode[] = {";
  n = 0;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || (c >= vyr::kRawByteBase && c <= vyr::kRawByteBase + 0xFF) || vyr::IsFormMark(c))
      continue;
    const std::string preferred = Utf8ToCp932(Utf8Of(c));
    if (preferred == "?") continue;
    for (unsigned form = 0; form <= 3; ++form) {
      const std::string bytes = form == 0 ? preferred : Utf8ToCp932(Utf8Of(c) + Utf8Of(vyr::kMarkNecRow13 + form - 1));
      if (form != 0 && bytes == preferred) continue;
      if (bytes.empty() || bytes.size() > 2) throw vyr::TVyrError("a character encodes to neither one nor two bytes");
      out << (n++ % 6 == 0 ? "\n" : " ") << "{0x" << std::hex << static_cast<unsigned>(c) << ", " << form << ", 0x"
          << BytesKey(bytes) << std::dec << "},";
    }
  }
  out << "\n};\n";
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
    std::ostringstream codec;
    WriteCodec(codec, codes);
    std::ostringstream glyphs;
    WriteGlyphs(glyphs, codes);
    WriteFile(folder + "/cp932_table.inc", codec.str());
    WriteFile(folder + "/glyph_table.inc", glyphs.str());
  } catch (const std::exception& e) {
    std::cerr << "vyr-tables: " << e.what() << '\n';
    return 2;
  }
  return 0;
}
