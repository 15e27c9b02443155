// SPDX-License-Identifier: MIT
// make_cp932_table: writes the code page 932 tables that both builds' codec reads.
//
//   make_cp932_table FILE
//
// The tables come from the C library's converter, asked once here over every code, so that a
// run converts from constant tables and never loads the converter. The converter decodes every
// code as the platform does and encodes each character to its preferred code. A code whose
// character encodes to other bytes is a second code of that character and is kept by the mark
// of its block; one that no mark can keep apart (none of the code page's codes is such)
// decodes byte by byte to raw code points, so that saving writes back what was read.
//
// The build stops here when the converter does not know the code page: a codec that knew only
// ASCII would show every Japanese text as raw bytes.

#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "codec.h"

namespace {

using vyr::IsFormMark;
using vyr::IsLeadByte;
using vyr::IsTrailByte;
using vyr::kMarkNecRow13;
using vyr::kRawByteBase;

// The form a code takes among the codes of its character: 0 for the preferred code, else the
// index of its block's mark counted from 1. The decoding table keeps it above the code point.
constexpr int kFormShift = 24;
constexpr std::uint32_t kCodePointMask = (std::uint32_t{1} << kFormShift) - 1;
constexpr std::uint16_t kNoCode = 0xFFFF;  // no code page code has the trail byte FF
constexpr char32_t kLastCodePoint = 0x10FFFF;

int FormOfMark(char32_t mark) { return IsFormMark(mark) ? static_cast<int>(mark - kMarkNecRow13) + 1 : 0; }

// The form a second code of a character takes by the block it lies in; 0 outside them.
int FormOfBlock(unsigned char lead) {
  if (lead == 0x87) return FormOfMark(vyr::kMarkNecRow13);
  if (lead == 0xED || lead == 0xEE) return FormOfMark(vyr::kMarkNecSelected);
  if (lead >= 0xFA && lead <= 0xFC) return FormOfMark(vyr::kMarkIbm);
  return 0;
}

class TConverter {
 public:
  TConverter() : toUnicode_(iconv_open("UTF-32LE", "CP932")), fromUnicode_(iconv_open("CP932", "UTF-32LE")) {}
  ~TConverter() {
    if (Open()) {
      iconv_close(toUnicode_);
      iconv_close(fromUnicode_);
    }
  }
  TConverter(const TConverter&) = delete;
  TConverter& operator=(const TConverter&) = delete;

  bool Open() const { return toUnicode_ != kFailed && fromUnicode_ != kFailed; }

  // The one code point the bytes convert to; 0 when they convert to none, to several, or
  // to a code point that stands for a raw byte or a mark.
  char32_t ToUnicode(const char* bytes, std::size_t n) const {
    char in[2] = {bytes[0], n > 1 ? bytes[1] : '\0'};
    char out[16];
    char* i = in;
    std::size_t inLeft = n;
    char* o = out;
    std::size_t outLeft = sizeof out;
    iconv(toUnicode_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toUnicode_, &i, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != 4)
      return 0;
    const char32_t c = static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8) |
                       (static_cast<unsigned char>(out[2]) << 16) |
                       (static_cast<char32_t>(static_cast<unsigned char>(out[3])) << 24);
    if ((c >= kRawByteBase && c <= kRawByteBase + 0xFF) || IsFormMark(c) || c > kCodePointMask) return 0;
    return c;
  }

  // The code the converter writes for the code point (0xXX or 0xLLTT), or -1 when it has none.
  int Preferred(char32_t c) const {
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>((c >> 16) & 0xFF),
                  static_cast<char>(c >> 24)};
    char back[8];
    char* i = in;
    std::size_t inLeft = sizeof in;
    char* o = back;
    std::size_t outLeft = sizeof back;
    iconv(fromUnicode_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(fromUnicode_, &i, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return -1;
    const std::size_t m = sizeof back - outLeft;
    if (m == 1) return static_cast<unsigned char>(back[0]);
    if (m == 2) return (static_cast<unsigned char>(back[0]) << 8) | static_cast<unsigned char>(back[1]);
    return -1;
  }

 private:
  static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);
  iconv_t toUnicode_;
  iconv_t fromUnicode_;
};

// The code page as the codec reads it: what each code decodes to, and the code of each
// character in each of its forms.
struct TCodePage {
  std::array<char32_t, 256> single{};
  std::map<int, std::uint32_t> doubles;               // code: code point | form << kFormShift
  std::map<std::pair<char32_t, int>, int> encodings;  // (code point, form): code
};

std::uint32_t Key(char32_t c, int form) {
  return static_cast<std::uint32_t>(c) | (static_cast<std::uint32_t>(form) << kFormShift);
}

TCodePage Read(const TConverter& converter) {
  TCodePage page;
  for (int b = 0; b < 256; ++b) {
    page.single[b] = kRawByteBase + static_cast<char32_t>(b);
    if (IsLeadByte(static_cast<unsigned char>(b))) continue;
    const char bytes[1] = {static_cast<char>(b)};
    const char32_t c = converter.ToUnicode(bytes, 1);
    if ((c != 0 || b == 0) && converter.Preferred(c) == b) {
      page.single[b] = c;
      page.encodings.emplace(std::pair{c, 0}, b);
    }
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const char32_t c = converter.ToUnicode(bytes, 2);
      if (c == 0) continue;
      const int code = (lead << 8) | trail;
      const int preferred = converter.Preferred(c);
      int form = 0;
      if (preferred != code && preferred >= 0) {
        form = FormOfBlock(static_cast<unsigned char>(lead));
        if (form == 0) continue;
      }
      if (!page.encodings.emplace(std::pair{c, form}, code).second) continue;
      page.doubles.emplace(code, Key(c, form));
    }
  }
  return page;
}

// The row of a lead byte in the decoding table: 0x81-0x9F, then 0xE0-0xFC.
int RowOf(int lead) { return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1); }
constexpr int kRows = (0x9F - 0x81 + 1) + (0xFC - 0xE0 + 1);
constexpr int kFirstTrail = 0x40;
constexpr int kTrails = 0xFC - kFirstTrail + 1;

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", value);
  return text;
}

std::string Write(const TCodePage& page) {
  std::ostringstream out;
  out << "// Made by make_cp932_table from the C library's converter. Do not edit.\n";
  out << "constexpr int kTableFormShift = " << kFormShift << ";\n";
  out << "constexpr std::uint16_t kTableNoCode = " << Hex(kNoCode) << ";\n";

  out << "// Each byte alone, decoded; a byte that begins no code as its raw code point.\n";
  out << "constexpr char32_t kDecodeSingle[256] = {";
  for (int b = 0; b < 256; ++b) out << (b % 12 == 0 ? "\n" : " ") << Hex(page.single[b]) << ",";
  out << "\n};\n";

  out << "// The double codes by lead byte (0x81-0x9F, then 0xE0-0xFC) and trail byte from 0x" << std::hex
      << kFirstTrail << std::dec << ":\n// the code point and the form (the mark's index from 1, 0 for a "
      << "preferred code) above it,\n// or 0 for two bytes that are no character.\n";
  out << "constexpr int kDecodeFirstTrail = " << Hex(kFirstTrail) << ";\n";
  out << "constexpr std::uint32_t kDecodeDouble[" << kRows << "][" << kTrails << "] = {";
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    out << "\n// " << Hex(static_cast<unsigned>(lead)) << " (row " << RowOf(lead) << ")\n{";
    for (int t = 0; t < kTrails; ++t) {
      const auto it = page.doubles.find((lead << 8) | (kFirstTrail + t));
      out << (t % 10 == 0 ? "\n" : " ") << Hex(it == page.doubles.end() ? 0 : it->second) << ",";
    }
    out << "},";
  }
  out << "\n};\n";

  // The preferred codes in blocks of 256 code points; a block with none is left out.
  std::vector<std::array<std::uint16_t, 256>> blocks;
  std::vector<unsigned> blockOf((kLastCodePoint >> 8) + 1, 0);
  for (const auto& [key, code] : page.encodings) {
    const auto [c, form] = key;
    if (form != 0) continue;
    if (blockOf[c >> 8] == 0) {
      blocks.emplace_back();
      blocks.back().fill(kNoCode);
      blockOf[c >> 8] = static_cast<unsigned>(blocks.size());
    }
    blocks[blockOf[c >> 8] - 1][c & 0xFF] = static_cast<std::uint16_t>(code);
  }
  if (blocks.size() > 255) throw std::runtime_error("the preferred codes need more than 255 blocks");
  out << "// For each 256 code points, its block of preferred codes counted from 1, or 0 when none\n"
         "// of them has a code.\n";
  out << "constexpr std::uint8_t kEncodeBlockOf[" << blockOf.size() << "] = {";
  for (std::size_t i = 0; i < blockOf.size(); ++i) out << (i % 32 == 0 ? "\n" : "") << blockOf[i] << ",";
  out << "\n};\n";
  out << "// The preferred code of each code point of a block (0xXX or 0xLLTT), or kTableNoCode.\n";
  out << "constexpr std::uint16_t kEncodeBlocks[" << blocks.size() << "][256] = {";
  for (const auto& block : blocks) {
    out << "\n{";
    for (int i = 0; i < 256; ++i) out << (i % 12 == 0 ? "\n" : " ") << Hex(block[i]) << ",";
    out << "},";
  }
  out << "\n};\n";

  out << "struct TSecondCode {\n  char32_t c;\n  std::uint8_t form;\n  std::uint16_t bytes;\n};\n";
  out << "// The codes of characters in a form other than their preferred one, in the order of code\n"
         "// point and form.\n";
  out << "constexpr TSecondCode kEncodeSecond[] = {";
  int n = 0;
  for (const auto& [key, code] : page.encodings) {
    const auto [c, form] = key;
    if (form == 0) continue;
    out << (n++ % 6 == 0 ? "\n" : " ") << "{" << Hex(c) << ", " << form << ", " << Hex(static_cast<unsigned>(code))
        << "},";
  }
  out << "\n};\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_cp932_table FILE\n";
    return 2;
  }
  try {
    const TConverter converter;
    if (!converter.Open())
      throw std::runtime_error("the C library cannot convert code page 932 (CP932): install its converters");
    const std::string text = Write(Read(converter));
    // Written beside the file and then renamed, so that a build stopped halfway leaves no
    // partial table behind that a later build would take as made.
    const std::string path = argv[1];
    const std::string part = path + ".part";
    std::ofstream file(part, std::ios::binary);
    file << text;
    file.close();
    if (!file || std::rename(part.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write " + path);
  } catch (const std::exception& e) {
    std::cerr << "make_cp932_table: " << e.what() << '\n';
    return 2;
  }
  return 0;
}
