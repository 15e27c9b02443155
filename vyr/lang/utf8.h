// SPDX-License-Identifier: MIT
// UTF-8, for everything that writes or reads it: the code page 932 codecs (the native one and
// the browser build's table one), the tables made for the browser, and the renderer's paths,
// page and progress line. Reading comes in two kinds on purpose: a lenient reader for text
// that is to be converted whatever it holds, and a strict check for bytes that may be in
// another encoding altogether.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyr::utf8 {

inline void AppendUtf8(std::string& out, char32_t c) {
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

// One sequence as its bytes spell it: the value and the number of bytes, or no bytes where
// s[pos] starts no whole sequence (a byte that leads none, a byte after the lead that does
// not continue it, or the end of the text). Whether the value is a character written in its
// shortest form is left to the caller.
struct TSequence {
  char32_t value = 0;
  std::size_t length = 0;
};

inline TSequence SequenceAt(std::string_view s, std::size_t pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b = byte(pos);
  const int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra == 0) return {b, 1};
  if (extra < 0 || pos + extra >= s.size()) return {};
  char32_t c = b & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return {};
    c = (c << 6) | (byte(pos + i) & 0x3F);
  }
  return {c, static_cast<std::size_t>(extra) + 1};
}

// Reads one UTF-8 sequence; a malformed byte reads as U+FFFD and is passed alone, so that the
// bytes after it are read afresh.
inline char32_t ReadUtf8(std::string_view s, std::size_t& pos) {
  const TSequence sequence = SequenceAt(s, pos);
  if (sequence.length == 0) {
    ++pos;
    return 0xFFFD;
  }
  pos += sequence.length;
  return sequence.value;
}

// Whether the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing past
// U+10FFFF. Bytes in another encoding seldom pass, which is what tells the two apart.
inline bool IsValidUtf8(std::string_view s) {
  // The least value that needs each length, by the length.
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  for (std::size_t pos = 0; pos < s.size();) {
    const TSequence sequence = SequenceAt(s, pos);
    const char32_t c = sequence.value;
    if (sequence.length == 0 || c < kLeast[sequence.length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    pos += sequence.length;
  }
  return true;
}

// Whether a form mark's UTF-8 (EF B8 84 to EF B8 86) starts at s[pos].
inline bool MarkAt(std::string_view s, std::size_t pos) {
  if (pos + 2 >= s.size()) return false;
  const auto third = static_cast<unsigned char>(s[pos + 2]);
  return s[pos] == '\xEF' && s[pos + 1] == '\xB8' && third >= 0x84 && third <= 0x86;
}

}  // namespace vyr::utf8
