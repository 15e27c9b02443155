// SPDX-License-Identifier: MIT
// Code page 932 (Shift JIS with the Windows extensions), both directions.
//
// Bytes stay bytes inside the interpreter; text becomes Unicode only where a person sees it.
// Every valid code decodes to the character the platform's own conversion gives it. A byte
// that does not begin a valid code decodes to the private-use code point kRawByteBase + byte,
// and that code point encodes back to the byte.
//
// A few characters have two or three codes: NEC's row 13 (87 xx) repeats some of row 2, the
// IBM extensions (FA xx to FC xx) repeat some of NEC's row 13, and NEC's copy of the IBM
// extensions (ED xx and EE xx) repeats them all. Encoding a character gives its preferred
// code, the one the platform writes. To keep the other codes through an editor, the
// character decoded from one of them may be followed by a form mark: an unregistered
// variation selector, which names the block the code lies in. A mark is invisible, has no
// width, and joins the character before it into one grapheme, so a text control moves the
// caret over both at once, and a plain text area of a browser keeps it as any other
// character. Decoding with marks then encoding gives back every byte sequence unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyr {

constexpr char32_t kRawByteBase = 0xF700;

// The form marks, one for each block that holds second codes of characters. The variation
// selectors 1 to 3 are avoided: Unicode gives them a meaning after some of these characters
// (the intersection and the union with serifs, the compatibility ideographs).
constexpr char32_t kMarkNecRow13 = 0xFE04;     // 87 xx
constexpr char32_t kMarkNecSelected = 0xFE05;  // ED xx and EE xx
constexpr char32_t kMarkIbm = 0xFE06;          // FA xx to FC xx
constexpr bool IsFormMark(char32_t c) { return c >= kMarkNecRow13 && c <= kMarkIbm; }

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

// The code of a character in a form (0 the preferred, else its mark's index from 1), as
// 0xXX or 0xLLTT, or -1 when the code page has none, from the codec's tables; the conversion
// from UTF-8 is built on it.
int EncodeCp932Code(char32_t c, int form);

// Decodes code page 932 bytes to UTF-8 as the platform shows them, with no marks: for
// messages and everything else that is only read.
std::string Cp932ToUtf8(std::string_view bytes);
// Decodes code page 932 bytes to UTF-8 for editing: each character of a code that is not its
// preferred one is followed by its form mark, so that Utf8ToCp932 gives back the bytes.
std::string Cp932ToMarkedUtf8(std::string_view bytes);
// Encodes UTF-8 as code page 932: a character followed by the mark of one of its other codes
// takes that code, every other character its preferred code, and a character the code page
// lacks becomes "?". A mark that names no code of the character before it is dropped.
std::string Utf8ToCp932(std::string_view utf8);
// The text without its form marks: what a text that leaves the program carries.
std::string WithoutFormMarks(std::string_view utf8);

// Decodes one character at bytes[pos]: gives its code point and advances pos past it.
char32_t DecodeCp932Char(std::string_view bytes, std::size_t& pos);
// The same, and sets mark to the form mark that keeps the character's code, or to 0 when the
// code is the character's preferred one or not valid.
char32_t DecodeCp932Char(std::string_view bytes, std::size_t& pos, char32_t& mark);

}  // namespace vyr
