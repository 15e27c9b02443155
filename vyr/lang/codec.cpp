#include "codec.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vyr {
namespace {

// The code page as two tables, filled once from the C library's converter. A character is
// kept only when it converts to Unicode and back to the very same bytes; the few that do not
// (duplicates such as the NEC-selected extensions) decode byte by byte to raw code points, so
// that saving writes back what was read.
class Tables {
 public:
  static const Tables& Get() {
    static const Tables tables;
    return tables;
  }

  char32_t Single(unsigned char b) const { return single_[b]; }
  char32_t Double(unsigned char lead, unsigned char trail) const { return double_[(lead << 8) | trail]; }
  // The bytes for a code point: one or two bytes (0x00XX or 0xLLTT), or -1 when unmapped.
  int Encode(char32_t c) const {
    auto it = encode_.find(c);
    return it == encode_.end() ? -1 : static_cast<int>(it->second);
  }

 private:
  Tables() : double_(65536, 0) {
    iconv_t toUnicode = iconv_open("UTF-32LE", "CP932");
    iconv_t fromUnicode = iconv_open("CP932", "UTF-32LE");
    single_.fill(0);
    if (toUnicode == reinterpret_cast<iconv_t>(-1) || fromUnicode == reinterpret_cast<iconv_t>(-1)) {
      // Without the converter only ASCII is known; every other byte stays a raw byte.
      for (int b = 0; b < 0x80; ++b) Add(static_cast<char32_t>(b), static_cast<std::uint16_t>(b));
      return;
    }
    for (int b = 0; b < 256; ++b) {
      if (IsLeadByte(static_cast<unsigned char>(b))) continue;
      char bytes[1] = {static_cast<char>(b)};
      char32_t c = Convert(toUnicode, fromUnicode, bytes, 1);
      if (c != 0 || b == 0) {
        single_[b] = c;
        Add(c, static_cast<std::uint16_t>(b));
      }
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
        char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char32_t c = Convert(toUnicode, fromUnicode, bytes, 2);
        if (c != 0) {
          double_[(lead << 8) | trail] = c;
          Add(c, static_cast<std::uint16_t>((lead << 8) | trail));
        }
      }
    }
    iconv_close(toUnicode);
    iconv_close(fromUnicode);
  }

  void Add(char32_t c, std::uint16_t bytes) { encode_.emplace(c, bytes); }

  // The one code point the bytes convert to, provided it converts back to the same bytes.
  static char32_t Convert(iconv_t toUnicode, iconv_t fromUnicode, char* bytes, std::size_t n) {
    char out[16];
    char* in = bytes;
    std::size_t inLeft = n;
    char* o = out;
    std::size_t outLeft = sizeof out;
    iconv(toUnicode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toUnicode, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != 4)
      return 0;
    char32_t c = static_cast<unsigned char>(out[0]) | (static_cast<unsigned char>(out[1]) << 8) |
                 (static_cast<unsigned char>(out[2]) << 16) | (static_cast<char32_t>(static_cast<unsigned char>(out[3])) << 24);
    if (c >= kRawByteBase && c <= kRawByteBase + 0xFF) return 0;
    char back[8];
    char* bi = out;
    std::size_t biLeft = 4;
    char* bo = back;
    std::size_t boLeft = sizeof back;
    iconv(fromUnicode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(fromUnicode, &bi, &biLeft, &bo, &boLeft) == static_cast<std::size_t>(-1) || biLeft != 0) return 0;
    std::size_t m = sizeof back - boLeft;
    if (m != n) return 0;
    for (std::size_t i = 0; i < n; ++i)
      if (back[i] != bytes[i]) return 0;
    return c;
  }

  std::array<char32_t, 256> single_;
  std::vector<char32_t> double_;
  std::unordered_map<char32_t, std::uint16_t> encode_;
};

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

// Reads one UTF-8 sequence; a malformed byte reads as U+FFFD.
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
  const Tables& t = Tables::Get();
  auto b = static_cast<unsigned char>(bytes[pos]);
  if (IsLeadByte(b) && pos + 1 < bytes.size()) {
    char32_t c = t.Double(b, static_cast<unsigned char>(bytes[pos + 1]));
    if (c != 0) {
      pos += 2;
      return c;
    }
  }
  ++pos;
  char32_t c = t.Single(b);
  return (c != 0 || b == 0) ? c : kRawByteBase + b;
}

std::string Cp932ToUtf8(std::string_view bytes) {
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
    AppendUtf8(out, DecodeCp932Char(bytes, pos));
  }
  return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
  const Tables& t = Tables::Get();
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    auto b = static_cast<unsigned char>(utf8[pos]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++pos;
      continue;
    }
    char32_t c = ReadUtf8(utf8, pos);
    if (c >= kRawByteBase && c <= kRawByteBase + 0xFF) {
      out.push_back(static_cast<char>(c - kRawByteBase));
      continue;
    }
    int bytes = t.Encode(c);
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
