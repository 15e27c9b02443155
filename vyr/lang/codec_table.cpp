// Code page 932 for the browser build, which has no converter of its own: the tables that
// vyr-tables writes from the native codec, read the way the native codec reads its own, so
// that both builds convert every byte sequence and every text alike.
#include <algorithm>
#include <cstdint>
#include <iterator>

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
const DoubleCode* DoubleAt(std::string_view bytes, std::size_t pos) {
  if (!IsLeadByte(static_cast<unsigned char>(bytes[pos])) || pos + 1 >= bytes.size()) return nullptr;
  const auto key = static_cast<std::uint16_t>((static_cast<unsigned char>(bytes[pos]) << 8) | static_cast<unsigned char>(bytes[pos + 1]));
  const auto* it = std::lower_bound(std::begin(kDecodeDouble), std::end(kDecodeDouble), key,
                                    [](const DoubleCode& code, std::uint16_t k) { return code.bytes < k; });
  return it != std::end(kDecodeDouble) && it->bytes == key ? it : nullptr;
}

// The text of a code whose text is more than its character, or nullptr.
const char* SpecialText(std::uint16_t key) {
  const auto* it = std::lower_bound(std::begin(kTextOfCode) + 1, std::end(kTextOfCode), key,
                                    [](const TextOfCode& t, std::uint16_t k) { return t.bytes < k; });
  return it != std::end(kTextOfCode) && it->bytes == key ? it->utf8 : nullptr;
}

const Encoding* EncodingOf(char32_t c) {
  const auto* it = std::lower_bound(std::begin(kEncode), std::end(kEncode), c, [](const Encoding& e, char32_t k) { return e.first < k; });
  return it != std::end(kEncode) && it->first == c ? it : nullptr;
}

const Encoding* EncodingOfPair(char32_t first, char32_t second) {
  const auto* it = std::lower_bound(std::begin(kEncodePairs) + 1, std::end(kEncodePairs), std::pair{first, second},
                                    [](const Encoding& e, std::pair<char32_t, char32_t> k) {
                                      return std::pair{e.first, e.second} < k;
                                    });
  return it != std::end(kEncodePairs) && it->first == first && it->second == second ? it : nullptr;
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

char32_t DecodeCp932Char(std::string_view bytes, std::size_t& pos) {
  if (const DoubleCode* code = DoubleAt(bytes, pos)) {
    pos += 2;
    return code->decoded;
  }
  return kDecodeSingle[static_cast<unsigned char>(bytes[pos++])];
}

std::string Cp932ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::uint16_t key;
    char32_t c;
    if (const DoubleCode* code = DoubleAt(bytes, pos)) {
      key = code->bytes;
      c = code->decoded;
      pos += 2;
    } else {
      key = static_cast<unsigned char>(bytes[pos]);
      c = kDecodeSingle[key];
      ++pos;
    }
    if (const char* text = std::size(kTextOfCode) > 1 ? SpecialText(key) : nullptr) {
      out.append(text);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const char32_t c = ReadUtf8(utf8, pos);
    const Encoding* e = nullptr;
    if (std::size(kEncodePairs) > 1 && pos < utf8.size()) {
      std::size_t next = pos;
      const char32_t second = ReadUtf8(utf8, next);
      e = EncodingOfPair(c, second);
      if (e != nullptr) pos = next;
    }
    if (e == nullptr) e = EncodingOf(c);
    if (e == nullptr) {
      out.push_back('?');  // a character the code page does not have
    } else {
      out.append(e->bytes, e->length);
    }
  }
  return out;
}

}  // namespace vyr
