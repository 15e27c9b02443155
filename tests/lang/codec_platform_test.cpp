// SPDX-License-Identifier: MIT
// The codec converts from constant tables; here they are held against the C library's own
// converter over every code and every Unicode scalar value, both ways, so that the tables
// can never drift from the platform's conversion.
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "codec.h"
#include "utf8.h"

namespace vyr {
namespace {

class TPlatform {
 public:
  TPlatform() : toUnicode_(iconv_open("UTF-32LE", "CP932")), fromUnicode_(iconv_open("CP932", "UTF-32LE")) {}
  ~TPlatform() {
    if (toUnicode_ != kFailed) iconv_close(toUnicode_);
    if (fromUnicode_ != kFailed) iconv_close(fromUnicode_);
  }
  TPlatform(const TPlatform&) = delete;
  TPlatform& operator=(const TPlatform&) = delete;
  bool Open() const { return toUnicode_ != kFailed && fromUnicode_ != kFailed; }

  // The code points the converter gives for the bytes, or nothing when it refuses them.
  std::optional<std::u32string> Decode(std::string bytes) const {
    std::string out = Convert(toUnicode_, bytes, 16);
    if (out.empty() && !bytes.empty()) return std::nullopt;
    std::u32string text;
    for (std::size_t i = 0; i + 4 <= out.size(); i += 4)
      text.push_back(static_cast<unsigned char>(out[i]) | (static_cast<unsigned char>(out[i + 1]) << 8) |
                     (static_cast<unsigned char>(out[i + 2]) << 16) |
                     (static_cast<char32_t>(static_cast<unsigned char>(out[i + 3])) << 24));
    return text;
  }

  // The code the converter writes for the code point, or nothing when it has none.
  std::optional<std::string> Encode(char32_t c) const {
    std::string in{static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>((c >> 16) & 0xFF),
                   static_cast<char>(c >> 24)};
    std::string out = Convert(fromUnicode_, in, 8);
    if (out.empty()) return std::nullopt;
    return out;
  }

 private:
  // What the converter writes for the whole input, or "" when it stops short of its end.
  static std::string Convert(iconv_t cd, std::string& in, std::size_t room) {
    std::string out(room, '\0');
    char* i = in.data();
    std::size_t inLeft = in.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &i, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0) return "";
    out.resize(room - outLeft);
    return out;
  }

  static inline const iconv_t kFailed = reinterpret_cast<iconv_t>(-1);
  iconv_t toUnicode_;
  iconv_t fromUnicode_;
};

std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", value);
  return text;
}

// Where the codec and the converter part, a line each, the first few of them.
class TDifferences {
 public:
  void Add(const std::string& what) {
    if (lines_.size() < 20) lines_.push_back(what);
    ++count_;
  }
  std::string Report() const {
    std::string text = std::to_string(count_) + " differences";
    for (const std::string& line : lines_) text += "\n  " + line;
    return text;
  }
  bool None() const { return count_ == 0; }

 private:
  std::vector<std::string> lines_;
  int count_ = 0;
};

// The mark that keeps a second code of a character, by the block the code lies in.
char32_t MarkOfBlock(int lead) {
  if (lead == 0x87) return kMarkNecRow13;
  if (lead == 0xED || lead == 0xEE) return kMarkNecSelected;
  if (lead >= 0xFA && lead <= 0xFC) return kMarkIbm;
  return 0;
}

struct TDecoded {
  char32_t c;
  std::size_t length;
  char32_t mark;
};

TDecoded DecodeOne(const std::string& bytes) {
  std::size_t pos = 0;
  char32_t mark = 0;
  const char32_t c = DecodeCp932Char(bytes, pos, mark);
  return {c, pos, mark};
}

// Every code decodes to the one character the converter gives it, when the converter writes
// that code back for the character. A byte the converter refuses, or whose character it
// writes otherwise, is a raw byte; two bytes it refuses leave their lead byte standing alone.
// A double code whose character it writes otherwise is that character's second code, kept by
// the mark of its block.
TEST(CodecAgainstThePlatform, DecodesEveryCodeAsTheConverterDoes) {
  const TPlatform platform;
  ASSERT_TRUE(platform.Open()) << "the C library cannot convert code page 932";
  TDifferences differences;
  for (int b = 0; b < 256; ++b) {
    const std::string bytes(1, static_cast<char>(b));
    const auto decoded = platform.Decode(bytes);
    const bool character = decoded && decoded->size() == 1 && platform.Encode((*decoded)[0]) == bytes;
    const TDecoded got = DecodeOne(bytes);
    const char32_t expected = character ? (*decoded)[0] : kRawByteBase + static_cast<char32_t>(b);
    if (got.c != expected || got.length != 1 || got.mark != 0)
      differences.Add(Hex(b) + " decodes to U+" + Hex(got.c) + ", not U+" + Hex(expected));
  }
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0; trail < 256; ++trail) {
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string code = Hex(static_cast<unsigned>((lead << 8) | trail));
      const TDecoded got = DecodeOne(bytes);
      const auto decoded = platform.Decode(bytes);
      if (!decoded || decoded->size() != 1) {
        if (got.length != 1 || got.c != kRawByteBase + static_cast<char32_t>(lead))
          differences.Add(code + " is refused by the converter but decodes to U+" + Hex(got.c));
        continue;
      }
      const char32_t c = (*decoded)[0];
      const auto written = platform.Encode(c);
      const char32_t mark = written == bytes ? 0 : MarkOfBlock(lead);
      if (got.length != 2 || got.c != c || got.mark != mark)
        differences.Add(code + " decodes to U+" + Hex(got.c) + " with the mark U+" + Hex(got.mark) + ", not U+" +
                        Hex(c) + " with U+" + Hex(mark));
    }
  }
  EXPECT_TRUE(differences.None()) << differences.Report();
}

// Every Unicode scalar value encodes to the code the converter writes for it, and one it
// refuses becomes "?". So does one that it writes as the code of another character (U+2212
// as the code of U+FF0D, say): a saved text reads back as the characters it was saved with,
// or shows where one was lost. The code points that stand for raw bytes and the form marks
// are the codec's own: the converter must refuse them, or the codec would take a character
// from it.
TEST(CodecAgainstThePlatform, EncodesEveryScalarValueAsTheConverterDoes) {
  const TPlatform platform;
  ASSERT_TRUE(platform.Open()) << "the C library cannot convert code page 932";
  TDifferences differences;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const auto written = platform.Encode(c);
    if ((c >= kRawByteBase && c <= kRawByteBase + 0xFF) || IsFormMark(c)) {
      if (written) differences.Add("the converter writes U+" + Hex(c) + ", which the codec keeps for itself");
      continue;
    }
    std::string utf8;
    utf8::AppendUtf8(utf8, c);
    const std::string got = Utf8ToCp932(utf8);
    const bool readsBack = written && platform.Decode(*written) == std::u32string(1, c);
    const std::string expected = readsBack ? *written : "?";
    if (got != expected) {
      std::string bytes;
      for (const char ch : got) bytes += Hex(static_cast<unsigned char>(ch)) + " ";
      differences.Add("U+" + Hex(c) + " encodes to " + bytes +
                      (!written    ? "(the converter refuses it)"
                       : readsBack ? ""
                                   : "(its code reads back otherwise)"));
    }
  }
  EXPECT_TRUE(differences.None()) << differences.Report();
}

}  // namespace
}  // namespace vyr
