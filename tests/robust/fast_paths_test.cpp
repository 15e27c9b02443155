// SPDX-License-Identifier: MIT
// The quick forms of the listing's first pass, of the flood fill and of the angle steps give
// exactly what their plain forms give.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "fill_oracle.h"
#include "lang.h"
#include "pixels.h"
#include "random_shapes.h"

namespace vyr {
namespace {

// A listing that deletes its empty lines one by one, through the plain line operations.
class TOneByOne : public TListingOps {
 public:
  explicit TOneByOne(std::string_view text) : inner(text) {}
  int Count() const override { return inner.Count(); }
  std::string Line(int i) const override { return inner.Line(i); }
  void Replace(int i, std::string_view text) override { inner.Replace(i, text); }
  void Delete(int i) override { inner.Delete(i); }
  TTextListing inner;
};

TEST(DeleteEmptyLines, DeletesWhatDeletingOneByOneDeletes) {
  const char* texts[] = {"",
                         "\r\n",
                         "\r\n\r\n",
                         "\r\n\r\n\r\n",
                         "A",
                         "A\r\n",
                         "\r\nA",
                         "A\r\n\r\n",
                         "\r\n\r\nA\r\n\r\nB",
                         "A\r\n\r\nB\r\n\r\n",
                         "  \r\n\r\n  ",
                         "A\r\nB\r\nC",
                         "\r\nA\r\n\r\n\r\nB\r\n\r\nC\r\n\r\n"};
  for (const char* text : texts) {
    TTextListing quick(text);
    TOneByOne plain(text);
    quick.DeleteEmptyLines();
    plain.DeleteEmptyLines();
    EXPECT_EQ(quick.Pieces(), plain.inner.Pieces()) << '"' << text << '"';
    EXPECT_EQ(quick.Edited(), plain.inner.Edited()) << '"' << text << '"';
  }
}

using testing::ReferenceFill;
using testing::SamePixels;

TEST(FloodFill, FillsWhatTheRuleFillsOverRandomShapes) {
  std::mt19937 random(7);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int picture = 0; picture < 40; ++picture) {
    TSurface s(uniform(1, 90), uniform(1, 70));
    // Outlines of a few colours, some closed, some open, and stray pixels.
    testing::DrawRandomShapes(s, random, std::span(Palette).first(4), {0, 25, 1, 4, true});
    for (int fill = 0; fill < 6; ++fill) {
      const int col = uniform(-1, s.Width()), row = uniform(-1, s.Height());
      const TColor colour = Palette[uniform(0, 3)], border = Palette[uniform(0, 3)];
      TSurface expected = s;
      ReferenceFill(expected, col, row, colour, border);
      s.SetBrushColor(colour);
      s.FloodFill(col, row, border);
      ASSERT_TRUE(SamePixels(s, expected)) << "picture " << picture << ", fill " << fill;
    }
  }
}

// Pictures of the full size and of widths around the fill's blocks of 16 pixels and its mark
// words of 64, with colours that share one or two bytes with the border colour, so that a
// pixel matching in part, or a run of matching bytes that straddles two pixels, must not
// count as border.
TEST(FloodFill, FillsWhatTheRuleFillsOverLargePicturesAndNearColours) {
  std::mt19937 random(19);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const TColor colours[] = {0x000000, 0x000001, 0x000100, 0x010000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x00FFFF};
  auto colour = [&] { return colours[uniform(0, std::size(colours) - 1)]; };
  const std::pair<int, int> sizes[] = {{kPictureWidth, kPictureHeight},
                                       {kPictureWidth, kPictureHeight},
                                       {15, 40},
                                       {16, 40},
                                       {17, 40},
                                       {63, 30},
                                       {64, 30},
                                       {65, 30},
                                       {127, 20},
                                       {128, 20},
                                       {129, 20},
                                       {200, 1},
                                       {1, 200}};
  for (const auto& [width, height] : sizes) {
    for (int picture = 0; picture < 3; ++picture) {
      TSurface s(width, height);
      // Stretches of single colours, so that near colours sit side by side, then outlines.
      for (int i = 0; i < width * height / 40; ++i) {
        s.SetPenColor(colour());
        const int col = uniform(0, width - 1), row = uniform(0, height - 1);
        s.MoveTo(col, row);
        s.LineTo(col + uniform(1, 20), row);
      }
      for (int i = 0; i < 30; ++i) {
        s.SetPenColor(colour());
        const int cx = uniform(0, width - 1), cy = uniform(0, height - 1), r = uniform(0, std::max(width, height) / 3);
        if (i % 2 == 0) {
          DrawCircle(s, {cx, kPictureHeight - 1 - cy, r, 0, 0, 0});
          s.SetPenColor(colour());
        }
        s.MoveTo(cx - r, cy - r);
        s.LineTo(cx + r, cy - r);
        s.LineTo(cx + r, cy + r);
        s.LineTo(cx - r, cy + r);
        s.LineTo(cx - r, cy - r);
      }
      for (int fill = 0; fill < 4; ++fill) {
        const int col = uniform(0, width - 1), row = uniform(0, height - 1);
        const TColor brush = colour(), border = colour();
        TSurface expected = s;
        ReferenceFill(expected, col, row, brush, border);
        s.SetBrushColor(brush);
        s.FloodFill(col, row, border);
        ASSERT_TRUE(SamePixels(s, expected))
            << width << " x " << height << ", picture " << picture << ", fill " << fill;
      }
    }
  }
}

// The circle and the arc as their steps state them, with cos and sin computed at each step.
void ReferenceCircle(TSurface& s, int cx, int c, int r) {
  s.MoveTo(cx + r, c);
  for (int k = 0; k <= 628; ++k)
    s.LineTo(cx + RoundEven(r * std::cos(k / 100.0)), c + RoundEven(r * std::sin(k / 100.0)));
}

void ReferenceArc(TSurface& s, int cx, int c, int r, int a1, int a2) {
  const int start = RoundEven(static_cast<double>(a1 * 628) / 360.0);
  int end = RoundEven(static_cast<double>(a2 * 628) / 360.0);
  if (end < start) end = RoundEven(static_cast<double>(a2 * 628) / 360.0 + 628);
  s.MoveTo(cx + RoundEven(r * std::cos(start / 100.0)), c - RoundEven(r * std::sin(start / 100.0)));
  for (int k = start; k <= end; ++k)
    s.LineTo(cx + RoundEven(r * std::cos(k / 100.0)), c - RoundEven(r * std::sin(k / 100.0)));
}

TEST(AngleSteps, CirclesOfEveryRadiusAreTheStepsOfTheRule) {
  for (int r = 0; r <= 320; ++r) {
    TSurface drawn(kPictureWidth, kPictureHeight), expected(kPictureWidth, kPictureHeight);
    DrawCircle(drawn, {320, 240, r, 0, 0, 0});
    ReferenceCircle(expected, 320, 240, r);
    ASSERT_TRUE(SamePixels(drawn, expected)) << "radius " << r;
  }
}

TEST(AngleSteps, ArcsOverTheWholeAngleRangeAreTheStepsOfTheRule) {
  std::mt19937 random(11);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // The ends of the range, and random pairs between them.
  std::vector<std::pair<int, int>> angles = {{0, 0},     {0, 721}, {721, 0}, {721, 720},
                                             {720, 721}, {1, 0},   {45, 90}, {400, 100}};
  for (int i = 0; i < 200; ++i) angles.push_back({uniform(0, 721), uniform(0, 721)});
  for (const auto& [a1, a2] : angles) {
    const int r = uniform(0, 320);
    TSurface drawn(kPictureWidth, kPictureHeight), expected(kPictureWidth, kPictureHeight);
    DrawArc(drawn, {320, 240, r, a1, a2, 0});
    ReferenceArc(expected, 320, testing::RowOf(240), r, a1, a2);
    ASSERT_TRUE(SamePixels(drawn, expected)) << "ARC 320 240 " << r << " " << a1 << " " << a2;
  }
}

}  // namespace
}  // namespace vyr
