// SPDX-License-Identifier: MIT
// Code page 932 from constant tables, in both builds: make_cp932_table writes them at build
// time from the C library's converter, so that a run pays nothing to build them and never
// loads the converter, and the browser, which has no converter of its own, converts every
// byte sequence and every text as the native programs do.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "codec.h"

namespace vyr {

namespace {

#include "cp932_table.inc"

constexpr std::uint32_t kCodePointMask = (std::uint32_t{1} << kTableFormShift) - 1;

char32_t MarkOfForm(int form) { return form == 0 ? 0 : kMarkNecRow13 + static_cast<char32_t>(form - 1); }

// The entry of the double code at bytes[pos], or 0 when the two bytes there are no character.
std::uint32_t DoubleAt(std::string_view bytes, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  if (!IsLeadByte(lead) || pos + 1 >= bytes.size()) return 0;
  const int trail = static_cast<unsigned char>(bytes[pos + 1]) - kDecodeFirstTrail;
  if (trail < 0 || trail >= static_cast<int>(std::size(kDecodeDouble[0]))) return 0;
  const int row = lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + (0x9F - 0x81 + 1);
  return kDecodeDouble[row][trail];
}

}  // namespace

char32_t DecodeCp932Char(std::string_view bytes, std::size_t& pos, char32_t& mark) {
  if (const std::uint32_t entry = DoubleAt(bytes, pos); entry != 0) {
    pos += 2;
    mark = MarkOfForm(static_cast<int>(entry >> kTableFormShift));
    return entry & kCodePointMask;
  }
  mark = 0;
  return kDecodeSingle[static_cast<unsigned char>(bytes[pos++])];
}

int EncodeCp932Code(char32_t c, int form) {
  if (form == 0) {
    if (c >> 8 >= std::size(kEncodeBlockOf)) return -1;
    const int block = kEncodeBlockOf[c >> 8];
    if (block == 0) return -1;
    const std::uint16_t bytes = kEncodeBlocks[block - 1][c & 0xFF];
    return bytes == kTableNoCode ? -1 : bytes;
  }
  const auto* it = std::lower_bound(std::begin(kEncodeSecond), std::end(kEncodeSecond), std::pair{c, form},
                                    [](const TSecondCode& e, std::pair<char32_t, int> k) {
                                      return std::pair{e.c, static_cast<int>(e.form)} < k;
                                    });
  return it != std::end(kEncodeSecond) && it->c == c && it->form == form ? it->bytes : -1;
}

}  // namespace vyr
