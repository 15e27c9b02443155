#include "codec.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(Utf8ToCp932(Cp932ToUtf8(all)), all);
}

TEST(Codec, UnmappableCharactersBecomeQuestionMarks) { EXPECT_EQ(Utf8ToCp932("a😀b"), "a?b"); }

TEST(CutWhole, NeverSplitsACharacter) {
  EXPECT_EQ(CutWhole("abc", 2), "ab");
  EXPECT_EQ(CutWhole("a\x93\xfa", 2), "a");
  EXPECT_EQ(CutWhole("a\x93\xfa", 3), "a\x93\xfa");
  EXPECT_EQ(CutWhole(std::string(300, 'x')).size(), 255u);
}

}  // namespace
}  // namespace vyr
