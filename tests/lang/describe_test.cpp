// SPDX-License-Identifier: MIT
#include "describe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec.h"

namespace vyr {
namespace {

// Runs the UTF-8 listing through a walk and gives the picture's description.
std::string Described(std::string_view text) {
  TTextListing listing(Utf8ToCp932(text));
  TErrorList errors;
  TGraphicsState graphics;
  TPicture picture;
  TPictureDescription description;
  TRunWalk walk(listing, errors, graphics, picture);
  if (!walk.Finished()) description.Clear();
  while (!walk.Finished()) description.Take(walk, walk.Step());
  return description.Text();
}

// The words of each statement, and the colours by number in the help's names.
TEST(PictureDescription, TellsEachDrawingStatementInItsOwnWords) {
  struct TCase {
    const char* line;
    const char* told;
  };
  const std::vector<TCase> cases = {
      {"LINE 0 0 640 480 1", "1行 線 (0, 0) から (640, 480) まで 青"},
      {"box 10 20 30 40 0", "1行 四角 角 (10, 20) と (30, 40) 黒"},
      {"CIRCLE 320 240 100 2", "1行 円 中心 (320, 240) 半径 100 赤"},
      {"ARC 320 40 300 0 180 3", "1行 円弧 中心 (320, 40) 半径 300 0 度から 180 度 紫"},
      {"PAINT 85 130 4 0", "1行 塗りつぶし (85, 130) 緑 境界 黒"},
      {"PAINT 1 1 5 6", "1行 塗りつぶし (1, 1) 空色 境界 黄"},
      {"PAINT24 30 30 255 200 $96", "1行 塗りつぶし (30, 30) 青 255 緑 200 赤 150 境界 黒"},
      // The text as drawn: three words at most, single-byte letters raised.
      {"TEXT 20 460 7 こんにちは ｖｙｒ and more words", "1行 文字 (20, 460) 白 「こんにちは ｖｙｒ AND」"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Described(c.line), c.told) << c.line;
}

// Counted in the listing as the run normalised it; REM, END and the failing line drew nothing.
TEST(PictureDescription, TellsOnlyWhatRanAndDrew) {
  EXPECT_EQ(Described("REM a house\n\n  circle 1 2 3 4\nBOX 1 2\nLINE 0 0 1 1 0\n"), "2行 円 中心 (1, 2) 半径 3 緑");
  EXPECT_EQ(Described("LINE 0 0 1 1 0\nEND\nLINE 0 0 2 2 0\n"), "1行 線 (0, 0) から (1, 1) まで 黒");
  EXPECT_EQ(Described("REM\nEND\n"), "何も描かれていません");
  // A failing line with no values at all looks like a statement of zeros: it is still left out.
  EXPECT_EQ(Described("BOX 0 0 0 0 0\nBOX 1 2\n"), "1行 四角 角 (0, 0) と (0, 0) 黒");
}

TEST(PictureDescription, CountsTheLinesPastTheFirstTwoHundred) {
  std::string listing = "REM\n";
  for (int i = 0; i < TPictureDescription::kMaxLines + 5; ++i) listing += "LINE 0 0 1 1 0\nREM\n";
  const std::string text = Described(listing);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at <= text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), TPictureDescription::kMaxLines + 1u);
  EXPECT_EQ(lines.front(), "2行 線 (0, 0) から (1, 1) まで 黒");
  EXPECT_EQ(lines[TPictureDescription::kMaxLines - 1], "400行 線 (0, 0) から (1, 1) まで 黒");
  EXPECT_EQ(lines.back(), "ほか 5 行");
}

TEST(PictureDescription, KeepsNothingOfTheLastPictureOnceCleared) {
  TPictureDescription description;
  TTextListing listing(Utf8ToCp932("CIRCLE 1 2 3 4\n"));
  TErrorList errors;
  TGraphicsState graphics;
  TPicture picture;
  TRunWalk walk(listing, errors, graphics, picture);
  description.Take(walk, walk.Step());
  ASSERT_NE(description.Text(), "何も描かれていません");
  description.Clear();
  EXPECT_EQ(description.Text(), "何も描かれていません");
}

}  // namespace
}  // namespace vyr
