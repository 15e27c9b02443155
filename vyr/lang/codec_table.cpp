// SPDX-License-Identifier: MIT
// Code page 932 for the browser build, which has no converter of its own: the tables that
// vyr-tables writes from the native codec, read the way the native codec reads its own, so
// that both builds convert every byte sequence and every text alike.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "codec.h"
#include "utf8.h"

namespace vyr {

using utf8::MarkAt;
using utf8::ReadUtf8;
namespace {

#include "cp932_table.inc"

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

}  // namespace

char32_t DecodeCp932Char(std::string_view bytes, std::size_t& pos, char32_t& mark) {
  if (const TDoubleCode* code = DoubleAt(bytes, pos)) {
    pos += 2;
    mark = MarkOfForm(code->form);
    return code->decoded;
  }
  mark = 0;
  return kDecodeSingle[static_cast<unsigned char>(bytes[pos++])];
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

}  // namespace vyr
