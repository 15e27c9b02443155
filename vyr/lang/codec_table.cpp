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

// The double code at bytes[pos], or nullptr when the two bytes there are no character.
const TDoubleCode* DoubleAt(std::string_view bytes, std::size_t pos) {
  if (!IsLeadByte(static_cast<unsigned char>(bytes[pos])) || pos + 1 >= bytes.size()) return nullptr;
  const auto key = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[pos]) << 8) |
                                              static_cast<unsigned char>(bytes[pos + 1]));
  const auto* it = std::lower_bound(std::begin(kDecodeDouble), std::end(kDecodeDouble), key,
                                    [](const TDoubleCode& code, std::uint16_t k) { return code.bytes < k; });
  return it != std::end(kDecodeDouble) && it->bytes == key ? it : nullptr;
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

int EncodeCp932Code(char32_t c, int form) {
  const auto* it = std::lower_bound(std::begin(kEncode), std::end(kEncode), std::pair{c, form},
                                    [](const TEncoding& e, std::pair<char32_t, int> k) {
                                      return std::pair{e.c, static_cast<int>(e.form)} < k;
                                    });
  return it != std::end(kEncode) && it->c == c && it->form == form ? it->bytes : -1;
}

}  // namespace vyr
