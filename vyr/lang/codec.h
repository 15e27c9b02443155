// Code page 932 (Shift JIS with the Windows extensions), both directions, losslessly.
//
// Bytes stay bytes inside the interpreter; text becomes Unicode only where a person sees it.
// A byte that does not begin a character that maps to Unicode and back to the same bytes
// decodes to the private-use code point kRawByteBase + byte, and that code point encodes back
// to the byte, so decoding then encoding gives back every byte sequence unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyr {

constexpr char32_t kRawByteBase = 0xF700;

// Whether the byte opens a double-byte character (0x81-0x9F, 0xE0-0xFC).
constexpr bool IsLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// Whether the byte may stand second in a double-byte character (0x40-0x7E, 0x80-0xFC).
constexpr bool IsTrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Length in bytes (1 or 2) of the character that starts at text[pos].
inline std::size_t CharLengthAt(std::string_view text, std::size_t pos) {
  return (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) ? 2 : 1;
}

// The longest prefix of at most maxBytes bytes that does not split a double-byte character.
std::string_view CutWhole(std::string_view text, std::size_t maxBytes = 255);

// Decodes code page 932 bytes to UTF-8, and UTF-8 back to code page 932 bytes.
std::string Cp932ToUtf8(std::string_view bytes);
std::string Utf8ToCp932(std::string_view utf8);

// Decodes one character at bytes[pos]: gives its code point and advances pos past it.
char32_t DecodeCp932Char(std::string_view bytes, std::size_t& pos);

}  // namespace vyr
