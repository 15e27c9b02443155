// SPDX-License-Identifier: MIT
// The parts of the code page 932 codec that do not depend on where its tables come from.
#include "codec.h"
#include "utf8.h"

namespace vyr {

using utf8::AppendUtf8;
using utf8::MarkAt;
using utf8::ReadUtf8;

namespace {

// Bytes below 0x80 are copied as they are. Any other byte goes to DecodeCp932Char, which moves pos
// past one or two bytes and reports the mark of the code's block. With marked set, that mark is
// written right after its character, so Utf8ToCp932 can pick the same second code again.
std::string Decode(std::string_view bytes, bool marked) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    auto b = static_cast<unsigned char>(bytes[pos]);
    if (b < 0x80) {  // ASCII is the same in both
      out.push_back(static_cast<char>(b));
      ++pos;
      continue;
    }
    char32_t mark = 0;
    AppendUtf8(out, DecodeCp932Char(bytes, pos, mark));
    if (marked && mark != 0) AppendUtf8(out, mark);
  }
  return out;
}

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) { return Decode(bytes, false); }

std::string Cp932ToMarkedUtf8(std::string_view bytes) { return Decode(bytes, true); }

// Steps over whole characters and stops before the first one that would end past maxBytes, so a
// double-byte character is never split. For example, with one ASCII byte then two double-byte
// codes (5 bytes) and maxBytes 4, pos goes 0, 1, 3, and then 3 + 2 > 4 stops it, so 3 bytes are
// kept.
std::string_view CutWhole(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t n = CharLengthAt(text, pos);
    if (pos + n > maxBytes) break;
    pos += n;
  }
  return text.substr(0, pos);
}

char32_t DecodeCp932Char(std::string_view bytes, std::size_t& pos) {
  char32_t mark = 0;
  return DecodeCp932Char(bytes, pos, mark);
}

std::string WithoutFormMarks(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    // A mark takes three UTF-8 bytes and is skipped whole; every other byte, continuation bytes
    // included, is copied one at a time.
    if (MarkAt(utf8, pos)) {
      pos += 3;
    } else {
      out.push_back(utf8[pos++]);
    }
  }
  return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++pos;
      continue;
    }
    const char32_t c = ReadUtf8(utf8, pos);
    // Raw code points, which decoding makes of bytes that begin no code, go back as the single
    // byte they came from, so saving writes back what was read.
    if (c >= kRawByteBase && c <= kRawByteBase + 0xFF) {
      out.push_back(static_cast<char>(c - kRawByteBase));
      continue;
    }
    if (IsFormMark(c)) continue;  // it follows no character that has a code in its block
    int form = 0;
    if (MarkAt(utf8, pos)) form = static_cast<int>(ReadUtf8(utf8, pos) - kMarkNecRow13) + 1;
    int bytes = EncodeCp932Code(c, form);
    // When the character has no code in the form its mark asks for, its preferred code is used
    // instead.
    if (bytes < 0 && form != 0) bytes = EncodeCp932Code(c, 0);
    if (bytes < 0) {
      out.push_back('?');  // a character the code page does not have
    } else if (bytes > 0xFF) {
      out.push_back(static_cast<char>(bytes >> 8));
      out.push_back(static_cast<char>(bytes & 0xFF));
    } else {
      out.push_back(static_cast<char>(bytes));
    }
  }
  return out;
}

}  // namespace vyr
