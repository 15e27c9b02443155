// SPDX-License-Identifier: MIT
#include "codec.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vyr {

namespace {

// The form a code takes among the codes of its character: 0 for the preferred code, else the
// index of its block's mark counted from 1. The tables keep it above the code point's bits.
constexpr int kFormShift = 24;
constexpr std::uint32_t kCodePointMask = (std::uint32_t{1} << kFormShift) - 1;

int FormOfMark(char32_t mark) { return IsFormMark(mark) ? static_cast<int>(mark - kMarkNecRow13) + 1 : 0; }
char32_t MarkOfForm(int form) { return form == 0 ? 0 : kMarkNecRow13 + static_cast<char32_t>(form - 1); }

// The form a second code of a character takes by the block it lies in; 0 outside them.
int FormOfBlock(unsigned char lead) {
  if (lead == 0x87) return FormOfMark(kMarkNecRow13);
  if (lead == 0xED || lead == 0xEE) return FormOfMark(kMarkNecSelected);
  if (lead >= 0xFA && lead <= 0xFC) return FormOfMark(kMarkIbm);
  return 0;
}

// The code page as tables, filled once from the C library's converter, which decodes every
// code as the platform does and encodes each character to its preferred code. A code whose
// character encodes to other bytes is a second code of that character and is kept by the
// mark of its block; one that no mark can keep apart (none of the code page's codes is such)
// decodes byte by byte to raw code points, so that saving writes back what was read.
class TTables {
 public:
  static const TTables& Get() {
    static const TTables tables;
    return tables;
  }

  char32_t Single(unsigned char b) const { return single_[b]; }
  // The code point and form of a double-byte code, or 0 when it is no character.
  std::uint32_t Double(unsigned char lead, unsigned char trail) const { return double_[(lead << 8) | trail]; }
  // The bytes for a code point in a form: one or two bytes (0x00XX or 0xLLTT), or -1 when
  // the code page has no such code.
  int Encode(char32_t c, int form) const {
    auto it = encode_.find(Key(c, form));
    return it == encode_.end() ? -1 : static_cast<int>(it->second);
  }

 private:
  TTables() : double_(65536, 0) {
    iconv_t toUnicode = iconv_open("UTF-32LE", "CP932");
    iconv_t fromUnicode = iconv_open("CP932", "UTF-32LE");
    single_.fill(0);
    if (toUnicode == reinterpret_cast<iconv_t>(-1) || fromUnicode == reinterpret_cast<iconv_t>(-1)) {
      // Without the converter only ASCII is known; every other byte stays a raw byte.
      for (int b = 0; b < 0x80; ++b) Add(static_cast<char32_t>(b), 0, static_cast<std::uint16_t>(b));
      return;
    }
    for (int b = 0; b < 256; ++b) {
      if (IsLeadByte(static_cast<unsigned char>(b))) continue;
      char bytes[1] = {static_cast<char>(b)};
      char32_t c = ToUnicode(toUnicode, bytes, 1);
      if ((c != 0 || b == 0) && Preferred(fromUnicode, c) == b) {
        single_[b] = c;
        Add(c, 0, static_cast<std::uint16_t>(b));
      }
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
        char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const char32_t c = ToUnicode(toUnicode, bytes, 2);
        if (c == 0) continue;
        const int code = (lead << 8) | trail;
        const int preferred = Preferred(fromUnicode, c);
        int form = 0;
        if (preferred != code && preferred >= 0) {
          form = FormOfBlock(static_cast<unsigned char>(lead));
          if (form == 0) continue;
        }
        if (encode_.contains(Key(c, form))) continue;
        double_[code] = Key(c, form);
        Add(c, form, static_cast<std::uint16_t>(code));
      }
    }
    iconv_close(toUnicode);
    iconv_close(fromUnicode);
  }

  static std::uint32_t Key(char32_t c, int form) {
    return static_cast<std::uint32_t>(c) | (static_cast<std::uint32_t>(form) << kFormShift);
  }
  void Add(char32_t c, int form, std::uint16_t bytes) { encode_.emplace(Key(c, form), bytes); }

  // The one code point the bytes convert to; 0 when they convert to none, to several, or
  // to a code point that stands for a raw byte or a mark.
  static char32_t ToUnicode(iconv_t toUnicode, char* bytes, std::size_t n) {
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
                 (static_cast<unsigned char>(out[2]) << 16) |
                 (static_cast<char32_t>(static_cast<unsigned char>(out[3])) << 24);
    if ((c >= kRawByteBase && c <= kRawByteBase + 0xFF) || IsFormMark(c) || c > kCodePointMask) return 0;
    return c;
  }

  // The code the converter writes for the code point (0xXX or 0xLLTT), or -1 when it has none.
  static int Preferred(iconv_t fromUnicode, char32_t c) {
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>((c >> 16) & 0xFF),
                  static_cast<char>(c >> 24)};
    char back[8];
    char* bi = in;
    std::size_t biLeft = 4;
    char* bo = back;
    std::size_t boLeft = sizeof back;
    iconv(fromUnicode, nullptr, nullptr, nullptr, nullptr);
    if (iconv(fromUnicode, &bi, &biLeft, &bo, &boLeft) == static_cast<std::size_t>(-1) || biLeft != 0) return -1;
    const std::size_t m = sizeof back - boLeft;
    if (m == 1) return static_cast<unsigned char>(back[0]);
    if (m == 2) return (static_cast<unsigned char>(back[0]) << 8) | static_cast<unsigned char>(back[1]);
    return -1;
  }

  std::array<char32_t, 256> single_;
  std::vector<std::uint32_t> double_;
  std::unordered_map<std::uint32_t, std::uint16_t> encode_;
};

}  // namespace

char32_t DecodeCp932Char(std::string_view bytes, std::size_t& pos, char32_t& mark) {
  const TTables& t = TTables::Get();
  mark = 0;
  auto b = static_cast<unsigned char>(bytes[pos]);
  if (IsLeadByte(b) && pos + 1 < bytes.size()) {
    const std::uint32_t entry = t.Double(b, static_cast<unsigned char>(bytes[pos + 1]));
    if (entry != 0) {
      pos += 2;
      mark = MarkOfForm(static_cast<int>(entry >> kFormShift));
      return entry & kCodePointMask;
    }
  }
  ++pos;
  char32_t c = t.Single(b);
  return (c != 0 || b == 0) ? c : kRawByteBase + b;
}

int EncodeCp932Code(char32_t c, int form) { return TTables::Get().Encode(c, form); }

}  // namespace vyr
