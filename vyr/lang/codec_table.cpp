// SPDX-License-Identifier: MIT
// Code page 932 for the browser build, which has no converter of its own: the tables that
// vyr-tables writes from the native codec, read the way the native codec reads its own, so
// that both builds convert every byte sequence and every text alike.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "codec.h"

namespace vyr {
namespace {

#include "cp932_table.inc"

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Reads one UTF-8 sequence as the native codec does: a malformed byte reads as U+FFFD.
char32_t ReadUtf8(std::string_view s, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b = byte(pos);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra == 0) {
    ++pos;
    return b;
  }
  if (extra < 0 || pos + extra >= s.size()) {
    ++pos;
    return 0xFFFD;
  }
  char32_t c = b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  pos += extra + 1;
  return c;
}

// The double code at bytes[pos], or nullptr when the two bytes there are no character.
const TDoubleCode* DoubleAt(std::string_view bytes, std::size_t pos) {
  if (!IsLeadByte(static_cast<unsigned char>(bytes[pos])) || pos + 1 >= bytes.size()) return nullptr;
  const auto key = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[pos]) << 8) |
                                              static_cast<unsigned char>(bytes[pos + 1]));
  const auto* it = std::lower_bound(std::begin(kDecodeDouble), std::end(kDecodeDouble), key,
                                    [](const TDoubleCode& code, std::uint16_t k) { return code.bytes < k; });
  return it != std::end(kDecodeDouble) && it->bytes == key ? it : nullptr;
}

// The bytes of a character in a form (0xXX or 0xLLTT), or -1 when the code page has none.
int Encode(char32_t c, int form) {
  const auto* it = std::lower_bound(std::begin(kEncode), std::end(kEncode), std::pair{c, form},
                                    [](const TEncoding& e, std::pair<char32_t, int> k) {
                                      return std::pair{e.c, static_cast<int>(e.form)} < k;
                                    });
  return it != std::end(kEncode) && it->c == c && it->form == form ? it->bytes : -1;
}

char32_t MarkOfForm(int form) { return form == 0 ? 0 : kMarkNecRow13 + static_cast<char32_t>(form - 1); }

// Whether a form mark's UTF-8 (EF B8 84 to EF B8 86) starts at s[pos].
bool MarkAt(std::string_view s, std::size_t pos) {
  if (pos + 2 >= s.size()) return false;
  const auto third = static_cast<unsigned char>(s[pos + 2]);
  return s[pos] == '\xEF' && s[pos + 1] == '\xB8' && third >= 0x84 && third <= 0x86;
}

std::string Decode(std::string_view bytes, bool marked) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t mark = 0;
    AppendUtf8(out, DecodeCp932Char(bytes, pos, mark));
    if (marked && mark != 0) AppendUtf8(out, mark);
  }
  return out;
}

}  // namespace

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

char32_t DecodeCp932Char(std::string_view bytes, std::size_t& pos, char32_t& mark) {
  if (const TDoubleCode* code = DoubleAt(bytes, pos)) {
    pos += 2;
    mark = MarkOfForm(code->form);
    return code->decoded;
  }
  mark = 0;
  return kDecodeSingle[static_cast<unsigned char>(bytes[pos++])];
}

char32_t DecodeCp932Char(std::string_view bytes, std::size_t& pos) {
  char32_t mark = 0;
  return DecodeCp932Char(bytes, pos, mark);
}

std::string Cp932ToUtf8(std::string_view bytes) { return Decode(bytes, false); }

std::string Cp932ToMarkedUtf8(std::string_view bytes) { return Decode(bytes, true); }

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
    if (c >= kRawByteBase && c <= kRawByteBase + 0xFF) {
      out.push_back(static_cast<char>(c - kRawByteBase));
      continue;
    }
    if (IsFormMark(c)) continue;  // it follows no character that has a code in its block
    int form = 0;
    if (MarkAt(utf8, pos)) form = static_cast<int>(ReadUtf8(utf8, pos) - kMarkNecRow13) + 1;
    int bytes = Encode(c, form);
    if (bytes < 0 && form != 0) bytes = Encode(c, 0);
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

std::string WithoutFormMarks(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    if (MarkAt(utf8, pos)) {
      pos += 3;
    } else {
      out.push_back(utf8[pos++]);
    }
  }
  return out;
}

}  // namespace vyr
