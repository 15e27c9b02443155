// SPDX-License-Identifier: MIT
#include "codec.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "utf8.h"

namespace vyr {
namespace {

TEST(Codec, DecodesAndEncodesJapanese) {
  const std::string bytes = "\x93\xfa\x96\x7b\x8c\xea ABC \xb1\x5c";  // 日本語 ABC ｱ and a backslash
  EXPECT_EQ(Cp932ToUtf8(bytes), "日本語 ABC ｱ\\");
  EXPECT_EQ(Utf8ToCp932("日本語 ABC ｱ\\"), bytes);
}

TEST(Codec, EveryByteStringSurvivesARoundTrip) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (int lead : {0x81, 0x88, 0x9F, 0xE0, 0xED, 0xEE, 0xF0, 0xFA, 0xFC})
    for (int trail = 0; trail < 256; ++trail) {
      all.push_back(static_cast<char>(lead));
      all.push_back(static_cast<char>(trail));
    }
  all.push_back('\x81');  // a lead byte at the very end
  EXPECT_EQ(Utf8ToCp932(Cp932ToMarkedUtf8(all)), all);
  EXPECT_EQ(Cp932ToUtf8(all), WithoutFormMarks(Cp932ToMarkedUtf8(all)));
}

std::string Code(int code) { return {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

// The codes that are a second or third code of their character, as the code page lists them:
// NEC's copy of the IBM extensions, the IBM copies of NEC's row 13, and the row 13 copies of
// row 2.
std::set<int> SecondCodes() {
  std::set<int> codes;
  const auto add = [&](int first, int last) {
    for (int code = first; code <= last; ++code)
      if (IsTrailByte(static_cast<unsigned char>(code & 0xFF))) codes.insert(code);
  };
  add(0xED40, 0xEDFC);
  add(0xEE40, 0xEEEC);
  add(0xEEEF, 0xEEFC);
  add(0xFA4A, 0xFA54);
  add(0xFA58, 0xFA5B);
  add(0x8790, 0x8792);
  add(0x8795, 0x8797);
  add(0x879A, 0x879C);
  return codes;
}

// Every double-byte code the platform converts decodes to one character, which encodes to the
// character's preferred code; decoding for editing and encoding again gives back the code.
TEST(Codec, EveryValidDoubleByteCodeIsItsCharacterAndKeepsItsBytes) {
  int valid = 0;
  std::set<int> second;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
      const int code = (lead << 8) | trail;
      const std::string bytes = Code(code);
      std::size_t pos = 0;
      const char32_t c = DecodeCp932Char(bytes, pos);
      if (pos == 1) {  // not a character: its lead byte stands alone
        EXPECT_EQ(c, kRawByteBase + static_cast<char32_t>(lead)) << std::hex << code;
        continue;
      }
      ++valid;
      const std::string shown = Cp932ToUtf8(bytes);
      const std::string preferred = Utf8ToCp932(shown);
      ASSERT_EQ(preferred.size(), 2u) << std::hex << code;
      EXPECT_EQ(Cp932ToUtf8(preferred), shown) << std::hex << code;
      EXPECT_EQ(Cp932ToMarkedUtf8(preferred), shown) << std::hex << code;
      EXPECT_EQ(Utf8ToCp932(Cp932ToMarkedUtf8(bytes)), bytes) << std::hex << code;
      if (preferred != bytes) second.insert(code);
    }
  }
  // JIS X 0208 with NEC's and IBM's extensions (7 724 codes) and the user-defined area
  // F0 40 to F9 FC (1 880 codes, decoded to private use as the platform decodes them).
  EXPECT_EQ(valid, 9604);
  EXPECT_EQ(second, SecondCodes());
  EXPECT_EQ(second.size(), 398u);
}

TEST(Codec, SecondCodesShowTheirCharacterAndKeepTheirBlockByAMark) {
  const struct {
    int code;
    const char* shown;
    int preferred;
    char32_t mark;
  } cases[] = {
      {0xED40, "纊", 0xFA5C, kMarkNecSelected}, {0xEEE0, "髙", 0xFBFC, kMarkNecSelected},
      {0xEEEF, "ⅰ", 0xFA40, kMarkNecSelected},  {0xEEF9, "￢", 0x81CA, kMarkNecSelected},
      {0xFA54, "￢", 0x81CA, kMarkIbm},         {0xFA4A, "Ⅰ", 0x8754, kMarkIbm},
      {0xFA58, "㈱", 0x878A, kMarkIbm},         {0xFA5B, "∵", 0x81E6, kMarkIbm},
      {0x879A, "∵", 0x81E6, kMarkNecRow13},     {0x8790, "≒", 0x81E0, kMarkNecRow13},
      {0x879C, "∪", 0x81BE, kMarkNecRow13},
  };
  for (const auto& [code, shown, preferred, mark] : cases) {
    const std::string bytes = Code(code);
    EXPECT_EQ(Cp932ToUtf8(bytes), shown) << std::hex << code;
    EXPECT_EQ(Utf8ToCp932(shown), Code(preferred)) << std::hex << code;
    std::size_t pos = 0;
    char32_t got = 0;
    DecodeCp932Char(bytes, pos, got);
    EXPECT_EQ(got, mark) << std::hex << code;
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(WithoutFormMarks(Cp932ToMarkedUtf8(bytes)), shown) << std::hex << code;
  }
  // The preferred code of a character has no mark.
  std::size_t pos = 0;
  char32_t mark = 1;
  EXPECT_EQ(DecodeCp932Char("\xFA\x5C", pos, mark), U'纊');
  EXPECT_EQ(mark, 0u);
}

TEST(Codec, AMarkThatNamesNoCodeOfItsCharacterIsDropped) {
  EXPECT_EQ(Utf8ToCp932("A\uFE05B"), "AB");
  EXPECT_EQ(Utf8ToCp932("\uFE04\uFE06"), "");
  EXPECT_EQ(Utf8ToCp932("纊\uFE04"), "\xFA\x5C");  // 纊 has no code in row 13
  EXPECT_EQ(Utf8ToCp932("纊\uFE05\uFE05"), "\xED\x40");
  EXPECT_EQ(Utf8ToCp932("\uF780\uFE05"), "\x80");
  // Other variation selectors are characters the code page lacks.
  EXPECT_EQ(Utf8ToCp932("纊\uFE00"), "\xFA\x5C?");
  EXPECT_EQ(WithoutFormMarks("a\uFE04b\uFE05\uFE06c\uFE00"),
            "ab"
            "c\uFE00");
}

TEST(Codec, BytesThatAreNoCharacterStayRawBytes) {
  EXPECT_EQ(Cp932ToUtf8("\x80\xA0\xFD"), "\uF780\uF7A0\uF7FD");
  // A lead byte whose trail byte makes no character stands alone, and the trail byte is read
  // on its own.
  EXPECT_EQ(Cp932ToUtf8("\x85\x40\xEE\xED"), "\uF785@\uF7EE\uF7ED");
  EXPECT_EQ(Cp932ToMarkedUtf8("\x85\x40\xEE\xED"), "\uF785@\uF7EE\uF7ED");
}

TEST(Codec, UnmappableCharactersBecomeQuestionMarks) { EXPECT_EQ(Utf8ToCp932("a😀b"), "a?b"); }

// The strict check takes only well-formed text; the lenient reader reads whatever it is given,
// a byte that starts no whole sequence as U+FFFD on its own, so that what follows still reads.
TEST(Utf8, TheStrictCheckAndTheLenientReaderAgreeOnlyOnWellFormedText) {
  const struct {
    const char* what;
    std::string bytes;
    bool valid;
    std::u32string read;
  } cases[] = {
      {"nothing", "", true, U""},
      {"each length at its bounds", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
       true, U"\x7F\x80\u07FF\u0800\uFFFF\U00010000\U0010FFFF"},
      {"Japanese", "A日😀", true, U"A日😀"},
      {"a byte that continues nothing", "\x80", false, U"\uFFFD"},
      {"a sequence cut by the end", "\xE6\x97", false, U"\uFFFD\uFFFD"},
      {"a sequence cut by a letter", "\xE6\x97!", false, U"\uFFFD\uFFFD!"},
      {"a lead of five bytes", "\xF8\x88\x80\x80\x80", false, U"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"code page 932", "\x8A\x77\x90\xB6", false, U"\uFFFDw\uFFFD\uFFFD"},
      // The reader leaves the form to its caller.
      {"an overlong form", std::string("\xC0\x80", 2), false, std::u32string(1, U'\0')},
      {"a surrogate", "\xED\xA0\x80", false, std::u32string(1, char32_t{0xD800})},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, std::u32string(1, char32_t{0x110000})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::IsValidUtf8(c.bytes), c.valid) << c.what;
    std::u32string read;
    for (std::size_t pos = 0; pos < c.bytes.size();) read.push_back(utf8::ReadUtf8(c.bytes, pos));
    EXPECT_EQ(read, c.read) << c.what;
    if (c.valid) {
      std::string written;
      for (const char32_t ch : read) utf8::AppendUtf8(written, ch);
      EXPECT_EQ(written, c.bytes) << c.what;
    }
  }
}

TEST(CutWhole, NeverSplitsACharacter) {
  EXPECT_EQ(CutWhole("abc", 2), "ab");
  EXPECT_EQ(CutWhole("a\x93\xfa", 2), "a");
  EXPECT_EQ(CutWhole("a\x93\xfa", 3), "a\x93\xfa");
  EXPECT_EQ(CutWhole(std::string(300, 'x')).size(), 255u);
}

}  // namespace
}  // namespace vyr
