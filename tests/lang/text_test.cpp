// SPDX-License-Identifier: MIT
#include "text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "codec.h"
#include "native_only.h"
#include "pixels.h"
#include "surface.h"

namespace vyr {
namespace {

constexpr TColor kBlack = 0x000000;
constexpr TColor kWhite = 0xFFFFFF;
constexpr TColor kAzure = 0xFF8000;

// Code page 932 bytes.
constexpr std::string_view kNihon = "\x93\xfa\x96\x7b";                     // 日本
constexpr std::string_view kTekisuto = "\x83\x65\x83\x4c\x83\x58\x83\x67";  // テキスト

using TPoints = testing::TPoints;

// Finding a font file is fontconfig's alone; the web build draws from its glyph table.
constexpr char kFontFiles[] = "fontconfig's font files";

// Every pixel whose colour differs from the background.
TPoints Ink(const TSurface& s, TColor background = kWhite) { return testing::Painted(s, background); }

TPoints Drawn(std::string_view text, int col = 0, int row = 0) {
  TSurface s(kPictureWidth, kPictureHeight);
  PaintText(s, col, row, text, kBlack, 10);
  return Ink(s);
}

TEST(TextTest, TenPointsHaveTheEmAndAscentOfTheWindowsFace) {
  const TTextExtent extent = MeasureText("ABC", 10);
  // 10 points at 96 dpi make an em of 13 pixels; the cell adds the descent below it.
  // Both faces that may be found put the baseline 11 rows below the top of the cell.
  EXPECT_EQ(extent.ascent, 11);
  EXPECT_GE(extent.height, 13);
  EXPECT_LE(extent.height, 14);
  EXPECT_GT(extent.width, 0);
}

TEST(TextTest, AbcIsBlackStrokesInsideItsCellOnWhite) {
  TSurface s(kPictureWidth, kPictureHeight);
  PaintText(s, 0, 0, "ABC", kBlack, 10);
  const TTextExtent extent = MeasureText("ABC", 10);
  const TPoints ink = Ink(s);
  ASSERT_FALSE(ink.empty());
  int top = INT_MAX;
  int bottom = INT_MIN;
  for (const auto& [c, r] : ink) {
    EXPECT_EQ(s.Pixel(c, r), kBlack) << c << "," << r;
    EXPECT_LT(c, extent.width) << c << "," << r;
    EXPECT_LT(r, extent.height) << c << "," << r;
    top = std::min(top, r);
    bottom = std::max(bottom, r);
  }
  EXPECT_GE(top, 0);
  EXPECT_LT(top, extent.height);
  // Capitals stand on the baseline, which is `ascent` rows below the top of the cell.
  EXPECT_EQ(bottom, extent.ascent - 1);
}

// The pixels of a few glyphs, single and double byte, at 10 points in the stand-in face, which
// the tests' fonts make the face found (FONTCONFIG_FILE, set by ctest): each stroke, its
// length to the pixel, and each advance are pinned.
TEST(TextTest, AFewGlyphsDrawExactlyTheirPinnedPixels) {
  VYR_NATIVE_ONLY(kFontFiles);
  const std::string_view families[] = {"ＭＳ Ｐゴシック", "IPAPGothic"};
  ASSERT_NE(FindFontFile(families).path.find("ipagp"), std::string::npos)
      << "the text is not set in IPAPGothic: run the tests through ctest, which sets FONTCONFIG_FILE";
  const char* const expected[] = {
      ".....................#..#.................", ".................#.########.....#.........",
      "...##.............#..#..#.......#####.....", "...##...........#..#######....###.........",
      "...#.#....#####.##.#..#..#......#..#......", "..#..#...#....#..#.#######......###.##....",
      "..#..#...#....#.......#.......###.#...#...", ".######..#....#....########...#.##....#...",
      ".#....#...####...#.########..#..##....#...", ".#....##.#.......#....##.....#.##....##...",
      "#......#..#####.##...#..##...##.#..###....", ".........#....#....##.....#...............",
      "..........####............................", "..........................................",
  };
  const std::string text =
      "A"
      "g"
      "\x8a\xbf"
      "\x82\xa0";  // Ag漢あ
  TSurface s(60, 20);
  PaintText(s, 0, 0, text, kBlack, 10);
  EXPECT_EQ(MeasureText(text, 10).width, 40);
  std::string drawn, pinned;
  for (int r = 0; r < 20; ++r) {
    for (int c = 0; c < 60; ++c) {
      const bool inPinned = r < static_cast<int>(std::size(expected)) && c < 42;
      drawn += s.Pixel(c, r) == kBlack ? '#' : '.';
      pinned += inPinned && expected[r][c] == '#' ? '#' : '.';
    }
    drawn += '\n';
    pinned += '\n';
  }
  EXPECT_EQ(drawn, pinned);
}

TEST(TextTest, DoubleByteCharactersAreDrawnEachInItsFullWidthCell) {
  const TTextExtent extent = MeasureText(kNihon, 10);
  EXPECT_EQ(extent.width, 26);
  const TPoints ink = Drawn(kNihon);
  const auto inFirst = [](const std::pair<int, int>& p) { return p.first < 13; };
  EXPECT_TRUE(std::any_of(ink.begin(), ink.end(), inFirst));
  EXPECT_FALSE(std::all_of(ink.begin(), ink.end(), inFirst));
  for (const auto& [c, r] : ink) {
    EXPECT_LT(c, extent.width);
    EXPECT_LT(r, extent.height);
  }
}

TEST(TextTest, EachCharacterStartsWhereThePreviousOneAdvancedTo) {
  const int widthOfA = MeasureText("A", 10).width;
  EXPECT_EQ(MeasureText("AB", 10).width, widthOfA + MeasureText("B", 10).width);
  TSurface s(kPictureWidth, kPictureHeight);
  PaintText(s, 40, 30, "A", kBlack, 10);
  PaintText(s, 40 + widthOfA, 30, "B", kBlack, 10);
  EXPECT_EQ(Drawn("AB", 40, 30), Ink(s));
}

TEST(TextTest, OnlyTheFontColourIsPaintedWithoutBlending) {
  TSurface s(kPictureWidth, kPictureHeight);
  const std::string text = std::string("Wg@&") + std::string(kTekisuto) + std::string(kNihon);
  PaintText(s, 3, 7, text, kAzure, 10);
  const TPoints ink = Ink(s);
  ASSERT_FALSE(ink.empty());
  for (const auto& [c, r] : ink) EXPECT_EQ(s.Pixel(c, r), kAzure) << c << "," << r;
}

TEST(TextTest, PixelsBetweenStrokesKeepTheBackground) {
  constexpr TColor kBackground = 0x00FFFF;
  TSurface s(kPictureWidth, kPictureHeight);
  s.SetBrushColor(kBackground);
  s.FillRect(0, 0, kPictureWidth, kPictureHeight);
  PaintText(s, 20, 20, kNihon, kBlack, 10);
  const TPoints strokes = Drawn(kNihon, 20, 20);
  for (int r = 0; r < s.Height(); ++r)
    for (int c = 0; c < s.Width(); ++c)
      EXPECT_EQ(s.Pixel(c, r), strokes.count({c, r}) ? kBlack : kBackground) << c << "," << r;
}

TEST(TextTest, TheSameTextDrawsTheSamePixelsEveryTime) {
  const std::string text = std::string("Ab1") + std::string(kNihon);
  const TPoints first = Drawn(text, 100, 200);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(Drawn(text, 100, 200), first);
  EXPECT_EQ(Drawn(text, 100, 200), first);
}

// Text that runs over an edge draws what lies inside of the same text drawn in the open.
TEST(TextTest, TextIsClippedAtTheEdges) {
  const std::string text = std::string("ABC") + std::string(kNihon);
  constexpr int kOpenCol = 100;
  constexpr int kOpenRow = 100;
  const TPoints open = Drawn(text, kOpenCol, kOpenRow);
  const struct {
    int col;
    int row;
  } cases[] = {{630, 100}, {100, 474}, {635, 476}, {-20, -5}, {-5, 200}, {640, 480}, {641, 0}, {0, 481}};
  for (const auto& [col, row] : cases) {
    TPoints expected;
    for (const auto& [c, r] : open) {
      const int shiftedCol = c - kOpenCol + col;
      const int shiftedRow = r - kOpenRow + row;
      if (shiftedCol >= 0 && shiftedCol < kPictureWidth && shiftedRow >= 0 && shiftedRow < kPictureHeight)
        expected.emplace(shiftedCol, shiftedRow);
    }
    EXPECT_EQ(Drawn(text, col, row), expected) << col << "," << row;
  }
}

TEST(TextTest, TextFarOutsideDrawsNothing) {
  const std::pair<int, int> cases[] = {{INT_MAX, 0}, {INT_MIN, 0}, {0, INT_MAX}, {0, INT_MIN}, {INT_MAX, INT_MAX}};
  for (const auto& [col, row] : cases) EXPECT_TRUE(Drawn(kNihon, col, row).empty()) << col << "," << row;
}

// A byte that is no character shows the font's missing-glyph box, one for every such byte,
// so nothing of the text silently vanishes.
TEST(TextTest, BytesThatAreNoCharacterShowTheMissingGlyphBox) {
  const TPoints box = Drawn("\xFF");
  EXPECT_FALSE(box.empty());
  EXPECT_EQ(Drawn("\xFD"), box);
  const int widthOfBox = MeasureText("\xFF", 10).width;
  EXPECT_GT(widthOfBox, 0);
  EXPECT_EQ(MeasureText("A\xFF\xFF", 10).width, MeasureText("A", 10).width + 2 * widthOfBox);
}

// Every double-byte code that is a character draws the glyph of its character, as the code
// that the character encodes to (its preferred code) draws it: one glyph in one advance, and
// never the missing-glyph box with a stray single-byte glyph beside it. The box is right for
// the user-defined area, which no face fills, and for the n-ary summation 87 94, which the
// stand-in face lacks.
TEST(TextTest, EveryDoubleByteCharacterDrawsTheGlyphOfItsCharacter) {
  constexpr int kCellsWide = 3;
  constexpr std::string_view kSummation = "\x87\x94";
  const auto draw = [](std::string_view text) {
    TSurface s(16 * kCellsWide, 16);
    PaintText(s, 0, 0, text, kBlack, 10);
    return std::vector<std::uint8_t>(s.Data(), s.Data() + s.Stride() * static_cast<std::size_t>(s.Height()));
  };
  const auto box = draw("\xFF");
  int compared = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!IsTrailByte(static_cast<unsigned char>(trail))) continue;
      const std::string code = {static_cast<char>(lead), static_cast<char>(trail)};
      std::size_t pos = 0;
      DecodeCp932Char(code, pos);
      if (pos != 2) continue;
      const std::string preferred = Utf8ToCp932(Cp932ToUtf8(code));
      const auto drawn = draw(code);
      EXPECT_EQ(drawn, draw(preferred)) << std::hex << lead << " " << trail;
      EXPECT_EQ(MeasureText(code, 10).width, MeasureText(preferred, 10).width) << std::hex << lead << " " << trail;
      const bool userDefined = lead >= 0xF0 && lead <= 0xF9;
      if (!userDefined && code != kSummation) {
        EXPECT_NE(drawn, box) << std::hex << lead << " " << trail;
      }
      if (code != preferred) ++compared;
    }
  }
  EXPECT_EQ(compared, 398);
}

// ED 40 was drawn as the missing-glyph box for ED and an "@" for 40.
TEST(TextTest, ASecondCodeDrawsOneCharacterNotTwo) {
  EXPECT_EQ(Drawn("\xED\x40"), Drawn("\xFA\x5C"));  // 纊
  EXPECT_NE(Drawn("\xED\x40"), Drawn("\xFF@"));
  EXPECT_EQ(Drawn("\x87\x90"), Drawn("\x81\xE0"));  // ≒
}

TEST(TextTest, EmptyTextAndSizesBelowOnePixelDrawNothing) {
  EXPECT_TRUE(Drawn("").empty());
  for (int points : {0, -10}) {
    TSurface s(kPictureWidth, kPictureHeight);
    PaintText(s, 10, 10, "ABC", kBlack, points);
    EXPECT_TRUE(Ink(s).empty()) << points;
  }
}

TEST(TextTest, ASizeBeyondTheFontEngineIsAnError) {
  TSurface s(kPictureWidth, kPictureHeight);
  EXPECT_THROW(PaintText(s, 0, 0, "A", kBlack, INT_MAX), TVyrError);
  EXPECT_THROW(MeasureText("A", INT_MAX), TVyrError);
}

TEST(TextTest, AnInstalledFamilyIsFoundEvenAfterAMissingOne) {
  VYR_NATIVE_ONLY(kFontFiles);
  const std::string_view families[] = {"No Such Face For Vyr", "IPAPGothic"};
  const TFontFile file = FindFontFile(families);
  EXPECT_NE(file.path.find("ipagp"), std::string::npos) << file.path;
}

TEST(TextTest, TheFirstInstalledFamilyIsTaken) {
  VYR_NATIVE_ONLY(kFontFiles);
  const std::string_view gothic[] = {"IPAGothic"};
  const std::string_view proportional[] = {"IPAPGothic"};
  const std::string_view both[] = {"IPAGothic", "IPAPGothic"};
  const std::string gothicPath = FindFontFile(gothic).path;
  EXPECT_NE(gothicPath, FindFontFile(proportional).path);
  EXPECT_EQ(FindFontFile(both).path, gothicPath);
}

// fontconfig always offers its nearest font; a face that is not installed must not be
// taken for one that is.
TEST(TextTest, MissingFamiliesAreAnErrorNamingThemAndThePackage) {
  VYR_NATIVE_ONLY(kFontFiles);
  const std::string_view families[] = {"No Such Face For Vyr", "ＮＯ　ＳＵＣＨ"};
  try {
    FindFontFile(families);
    FAIL() << "no error";
  } catch (const TVyrError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("No Such Face For Vyr"), std::string::npos) << message;
    EXPECT_NE(message.find("ＮＯ　ＳＵＣＨ"), std::string::npos) << message;
    EXPECT_NE(message.find("fonts-ipafont-gothic"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace vyr
