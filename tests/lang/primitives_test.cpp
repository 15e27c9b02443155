// SPDX-License-Identifier: MIT
#include "primitives.h"

#include <gtest/gtest.h>

#include <sstream>

#include "gdi_cases.h"
#include "pixels.h"

namespace vyr {
namespace {

constexpr TColor kWhite = 0xFFFFFF;

using testing::At;
using testing::Painted;

// The number of pixels that are not of the colour.
int CountNot(const TSurface& s, TColor c) { return static_cast<int>(Painted(s, c).size()); }

TSurface Blank() { return TSurface(kPictureWidth, kPictureHeight); }

TEST(Curves, PaintTheMeasuredPixelsOfEveryCircleAndArc) {
  const auto cases = testing::ReadGdiCases("curves.txt");
  ASSERT_EQ(cases.size(), 120u);
  for (const auto& c : cases) {
    std::istringstream head(c.head);
    std::string kind;
    TValues v{};
    head >> kind >> v[0] >> v[1] >> v[2];
    TSurface s = Blank();
    if (kind == "CIRCLE") {
      DrawCircle(s, v);  // colour index 0: black
    } else {
      head >> v[3] >> v[4];
      DrawArc(s, v);
    }
    EXPECT_EQ(Painted(s), c.pixels) << c.head;
  }
}

TEST(RoundEven, HalvesGoToTheEvenInteger) {
  EXPECT_EQ(RoundEven(78.5), 78);
  EXPECT_EQ(RoundEven(235.5), 236);
  EXPECT_EQ(RoundEven(-0.5), 0);
  EXPECT_EQ(RoundEven(-1.5), -2);
  EXPECT_EQ(RoundEven(2.4999), 2);
}

TEST(DrawLine, RunsFromBottomLeftAndLeavesTheEndUnpainted) {
  TSurface s = Blank();
  DrawLine(s, {0, 0, 640, 480, 1});
  EXPECT_EQ(s.Pixel(0, 480), 0xFF0000u);
  EXPECT_EQ(s.Pixel(639, 1), 0xFF0000u);
  EXPECT_EQ(s.Pixel(640, 0), kWhite);
  EXPECT_EQ(CountNot(s, kWhite), 640);
  TSurface t = Blank();
  DrawLine(t, {5, 5, 5, 5, 0});
  EXPECT_EQ(CountNot(t, kWhite), 0);
}

TEST(DrawBox, PaintsAllFourCorners) {
  TSurface s = Blank();
  DrawBox(s, {10, 10, 20, 20, 2});
  for (auto [x, y] : {std::pair{10, 10}, {20, 10}, {20, 20}, {10, 20}}) EXPECT_EQ(At(s, x, y), 0x0000FFu);
  EXPECT_EQ(At(s, 15, 15), kWhite);
  EXPECT_EQ(CountNot(s, kWhite), 40);  // the outline of an 11 x 11 square
  TSurface v = Blank();
  DrawBox(v, {10, 10, 10, 20, 2});
  EXPECT_EQ(CountNot(v, kWhite), 11);
  TSurface p = Blank();
  DrawBox(p, {10, 10, 10, 10, 2});
  EXPECT_EQ(CountNot(p, kWhite), 0);
}

TEST(DrawCircle, SmallRadiusClosesAndAFillStaysInside) {
  TSurface s = Blank();
  DrawCircle(s, {320, 240, 0, 0});
  EXPECT_EQ(CountNot(s, kWhite), 0);
  DrawCircle(s, {320, 240, 100, 0});
  EXPECT_EQ(At(s, 420, 240), 0u);
  EXPECT_EQ(At(s, 320, 140), 0u);  // clockwise from the right: down first
  PaintArea(s, {320, 240, 1, 0});
  EXPECT_EQ(At(s, 320, 240), 0xFF0000u);
  EXPECT_EQ(At(s, 0, 0), kWhite);
  EXPECT_EQ(At(s, 320, 345), kWhite);
}

TEST(DrawCircle, LargeRadiusLeavesAGapThatAFillLeaksThrough) {
  TSurface s = Blank();
  DrawCircle(s, {320, 240, 200, 0});
  EXPECT_EQ(s.Pixel(520, 239), kWhite);
  EXPECT_EQ(s.Pixel(520, 240), 0u);
  PaintArea(s, {320, 240, 1, 0});
  EXPECT_EQ(At(s, 0, 0), 0xFF0000u);
  EXPECT_EQ(s.Pixel(520, 239), 0xFF0000u);
}

TEST(DrawArc, StepsAndDirections) {
  TSurface same = Blank();
  DrawArc(same, {320, 240, 100, 90, 90, 0});
  EXPECT_EQ(CountNot(same, kWhite), 0);

  TSurface threeQuarters = Blank();  // from the top through the left and the bottom to the right
  DrawArc(threeQuarters, {320, 240, 100, 90, 0, 0});
  EXPECT_EQ(At(threeQuarters, 320, 340), 0u);
  EXPECT_EQ(At(threeQuarters, 220, 240), 0u);
  EXPECT_EQ(At(threeQuarters, 320, 140), 0u);
  EXPECT_EQ(At(threeQuarters, 390, 311), kWhite);  // about 45 degrees: not on this arc

  TSurface full = Blank();
  DrawArc(full, {320, 240, 200, 0, 360, 0});
  EXPECT_EQ(full.Pixel(520, 241), kWhite);  // the unpainted end below the start
  EXPECT_EQ(full.Pixel(520, 240), 0u);

  TSurface wrap = Blank();
  DrawArc(wrap, {320, 240, 100, 400, 100, 0});  // from about 40 to about 100 degrees
  EXPECT_EQ(At(wrap, 320 + 77, 240 + 64), 0u);
  EXPECT_EQ(At(wrap, 420, 240), kWhite);
}

TEST(PaintArea, StopsAtItsBorderColourOnly) {
  TSurface s = Blank();
  DrawBox(s, {100, 100, 200, 200, 2});
  PaintArea(s, {150, 150, 4, 2});
  EXPECT_EQ(At(s, 150, 150), 0x008000u);
  EXPECT_EQ(At(s, 50, 50), kWhite);
  PaintArea(s, {100, 100, 1, 2});  // on the border: nothing
  EXPECT_EQ(At(s, 100, 100), 0x0000FFu);
  PaintArea24(s, {150, 150, 255, 0, 0});  // red is no border for it: the whole picture turns blue
  EXPECT_EQ(At(s, 150, 150), 0xFF0000u);
  EXPECT_EQ(At(s, 50, 50), 0xFF0000u);
  EXPECT_EQ(At(s, 100, 100), 0xFF0000u);
  DrawBox(s, {100, 100, 200, 200, 0});
  PaintArea24(s, {150, 150, 0, 255, 0});  // a black outline holds it
  EXPECT_EQ(At(s, 150, 150), 0x00FF00u);
  PaintArea24(s, {50, 50, 0, 0, 255});
  EXPECT_EQ(At(s, 50, 50), 0x0000FFu);
}

TEST(PaintArea, OnAClearedPictureFillsItAll) {
  TSurface s = Blank();
  PaintArea(s, {0, 0, 5, 0});
  EXPECT_EQ(CountNot(s, 0xFF8000), 0);
  PaintArea(s, {0, 0, 3, 3});  // fill and border alike
  EXPECT_EQ(CountNot(s, 0xFF00FF), 0);
}

TEST(ClearPicture, MakesEveryPixelWhiteAfterText) {
  TSurface s = Blank();
  DrawText(s, {0, 480, 0}, "ABC");
  EXPECT_EQ(s.BrushStyle(), TBrushStyle::bsClear);
  EXPECT_GT(CountNot(s, kWhite), 0);
  ClearPicture(s);
  EXPECT_EQ(CountNot(s, kWhite), 0);
  EXPECT_EQ(s.BrushStyle(), TBrushStyle::bsSolid);
}

TEST(ClearPicture, ReachesTheLastRowAndTheLastColumn) {
  TSurface s = Blank();
  PaintArea24(s, {0, 0, 255, 0, 0});  // blue everywhere, the edges included
  ASSERT_EQ(CountNot(s, 0xFF0000), 0);
  ClearPicture(s);
  EXPECT_EQ(CountNot(s, kWhite), 0);
  EXPECT_EQ(At(s, 0, 0), kWhite) << "the bottom row";
  EXPECT_EQ(At(s, 640, 480), kWhite) << "the top right corner";
}

// A palette index outside 0 to 7 is a broken promise of the caller (the parser lets none
// through): it stops the program instead of reading past the palette.
TEST(PaletteDeathTest, AnIndexOutsideThePaletteStopsTheProgram) {
  EXPECT_EQ(PaletteColor(7), 0xFFFFFFu);
  TSurface s(4, 4);
  EXPECT_DEATH(DrawLine(s, {0, 0, 1, 1, 8}), "broken contract");
  EXPECT_DEATH(PaintArea(s, {0, 0, 0, -1}), "broken contract");
}

TEST(DrawText, WritesStrokesOnlyFromTheTopLeftCorner) {
  TSurface s = Blank();
  PaintArea24(s, {0, 0, 0, 255, 0});  // green everywhere
  DrawText(s, {0, 480, 0}, "ABC");
  int black = 0, other = 0;
  for (int r = 0; r < s.Height(); ++r)
    for (int c = 0; c < s.Width(); ++c) {
      const TColor p = s.Pixel(c, r);
      if (p == 0) {
        ++black;
        EXPECT_LT(r, 20);
        EXPECT_LT(c, 40);
      } else if (p != 0x00FF00) {
        ++other;
      }
    }
  EXPECT_GT(black, 20);
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace vyr
