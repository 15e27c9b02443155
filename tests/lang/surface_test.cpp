// SPDX-License-Identifier: MIT
#include "surface.h"

#include <gtest/gtest.h>

#include <random>

#include "fill_oracle.h"
#include "gdi_cases.h"
#include "pixels.h"
#include "random_shapes.h"

namespace vyr {
namespace {

using testing::Painted;
using testing::ReadGdiCases;

// Every measured segment, those with an end outside the picture included, paints exactly
// the measured pixels.
void CheckLineFile(const std::string& name, std::size_t expectedCases) {
  const auto cases = ReadGdiCases(name);
  ASSERT_EQ(cases.size(), expectedCases);
  TSurface s(kPictureWidth, kPictureHeight);
  for (const auto& c : cases) {
    int x0, y0, x1, y1;
    // Each case head gives the start and end of one segment.
    ASSERT_EQ(std::sscanf(c.head.c_str(), "%d %d %d %d", &x0, &y0, &x1, &y1), 4);
    // The surface is reused across cases, so it is painted white again before each segment.
    s.SetBrushColor(0xFFFFFF);
    s.FillRect(0, 0, kPictureWidth, kPictureHeight);
    s.SetPenColor(0x000000);
    s.MoveTo(x0, y0);
    s.LineTo(x1, y1);
    EXPECT_EQ(Painted(s), c.pixels) << c.head;
    // After LineTo the pen stands at the end point, even when that point lies outside the picture
    // and the segment was clipped.
    EXPECT_EQ(s.PenCol(), x1);
    EXPECT_EQ(s.PenRow(), y1);
  }
}

TEST(SurfaceLine, PaintsTheMeasuredPixelsOfEverySegment) { CheckLineFile("lines.txt", 1000); }
TEST(SurfaceLine, ClipsAtThePictureEdgesAsMeasured) { CheckLineFile("clipped.txt", 200); }

TEST(SurfaceLine, ExcludesTheEndPointAndPaintsInThePenColour) {
  TSurface s(10, 10);
  s.SetPenColor(0x0000FF);
  s.MoveTo(1, 1);
  s.LineTo(4, 1);
  EXPECT_EQ(s.Pixel(1, 1), 0x0000FFu);
  EXPECT_EQ(s.Pixel(3, 1), 0x0000FFu);
  EXPECT_EQ(s.Pixel(4, 1), 0xFFFFFFu);
  s.LineTo(4, 1);  // a line to the current position paints nothing
  EXPECT_EQ(s.Pixel(4, 1), 0xFFFFFFu);
}

TEST(SurfaceFillRect, FillsTheHalfOpenRectangleClipped) {
  TSurface s(10, 10);
  s.SetBrushColor(0x123456);
  // The rectangle runs from column -5 to 3 and from row 8 to 20, with right and bottom excluded.
  // Clipped to the 10 x 10 surface, it keeps columns 0 to 2 of rows 8 and 9: the 6 pixels counted
  // below.
  s.FillRect(-5, 8, 3, 20);
  EXPECT_EQ(s.Pixel(0, 8), 0x123456u);
  EXPECT_EQ(s.Pixel(2, 9), 0x123456u);
  EXPECT_EQ(s.Pixel(3, 9), 0xFFFFFFu);
  EXPECT_EQ(s.Pixel(0, 7), 0xFFFFFFu);
  EXPECT_EQ(Painted(s).size(), 6u);
}

// A pixel address outside the surface is a broken promise of the caller: it stops the
// program instead of reading past the pixels.
TEST(SurfaceDeathTest, ReadingAPixelOutsideTheSurfaceStopsTheProgram) {
  const TSurface s(10, 5);
  // Column 9, row 4 is the last valid pixel of a 10 x 5 surface, and a new surface reads as white
  // there.
  EXPECT_EQ(s.Pixel(9, 4), 0xFFFFFFu);
  EXPECT_DEATH(s.Pixel(10, 0), "broken contract");
  EXPECT_DEATH(s.Pixel(0, 5), "broken contract");
  EXPECT_DEATH(s.Pixel(-1, 0), "broken contract");
}

TEST(SurfaceBrush, SettingTheColourMakesAClearBrushSolid) {
  TSurface s(2, 2);
  // Setting the colour after bsClear brings the style back to bsSolid.
  s.SetBrushStyle(TBrushStyle::bsClear);
  s.SetBrushColor(0x00FF00);
  EXPECT_EQ(s.BrushStyle(), TBrushStyle::bsSolid);
}

TEST(SurfaceFloodFill, CoversTheAreaAndNothingPastItsBorder) {
  // A fixed seed makes every round, and any failure it reports, repeat on each run.
  std::mt19937 rng(12345);
  const TColor border = 0x000000;
  for (int round = 0; round < 300; ++round) {
    const int w = std::uniform_int_distribution<int>(1, 60)(rng);
    const int h = std::uniform_int_distribution<int>(1, 60)(rng);
    TSurface s(w, h);
    // Closed and open outlines, half of them in the border colour.
    const TColor colours[] = {border, 0x0000FF, 0x00FF00, border};
    testing::DrawRandomShapes(s, rng, colours, {1, 12, 1, 6, false});
    const int c0 = std::uniform_int_distribution<int>(0, w - 1)(rng);
    const int r0 = std::uniform_int_distribution<int>(0, h - 1)(rng);
    const TColor fill = (round % 3 == 0) ? 0x0000FF : 0xFF8000;  // sometimes a colour already present
    // The expected picture is a copy filled by the reference fill from the same start with the
    // same border. The two must agree pixel for pixel, also when the start lies on the border or
    // the fill colour is already present.
    TSurface expected = s;
    testing::ReferenceFill(expected, c0, r0, fill, border);
    s.SetBrushColor(fill);
    s.FloodFill(c0, r0, border);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c)
        ASSERT_EQ(s.Pixel(c, r), expected.Pixel(c, r)) << "round " << round << " at " << c << "," << r;
  }
}

TEST(SurfaceFloodFill, StartOnTheBorderOrOutsideChangesNothing) {
  TSurface s(20, 20);
  s.SetPenColor(0x0000FF);
  s.MoveTo(0, 5);
  s.LineTo(20, 5);
  const TSurface before = s;
  s.SetBrushColor(0x00FF00);
  // Row 5 is the blue line itself, so this start is on the border. The next two starts lie left of
  // column 0 and below the last row.
  s.FloodFill(3, 5, 0x0000FF);
  s.FloodFill(-1, 5, 0x0000FF);
  s.FloodFill(3, 20, 0x0000FF);
  // The raw bytes must be unchanged; the comparison covers 20 * 20 * 3 bytes from Data().
  EXPECT_EQ(std::vector<std::uint8_t>(s.Data(), s.Data() + 20 * 20 * 3),
            std::vector<std::uint8_t>(before.Data(), before.Data() + 20 * 20 * 3));
}

TEST(SurfaceFloodFill, AWholePictureFillNeedsNoRecursion) {
  TSurface s(kPictureWidth, kPictureHeight);
  // A comb of vertical teeth makes a long winding area: deep for a recursive fill.
  s.SetPenColor(0x000000);
  // Teeth stand on every even column from 2, and LineTo leaves its end unpainted. A tooth with (c
  // / 2) odd covers rows 0 to kPictureHeight - 2 and leaves an opening in the last row. The next
  // tooth covers rows 1 to kPictureHeight - 1 and leaves an opening at row 0. The area therefore
  // winds up and down: for c = 2 the opening is at the bottom, for c = 4 at the top.
  for (int c = 2; c < kPictureWidth - 2; c += 2) {
    s.MoveTo(c, (c / 2) % 2 ? 0 : 1);
    s.LineTo(c, (c / 2) % 2 ? kPictureHeight - 1 : kPictureHeight);
  }
  s.SetBrushColor(0x0000FF);
  s.FloodFill(0, 0, 0x000000);
  // The far corner and a point between the first two teeth are both reached, which shows the fill
  // ran through the whole winding area.
  EXPECT_EQ(s.Pixel(kPictureWidth - 1, kPictureHeight - 1), 0x0000FFu);
  EXPECT_EQ(s.Pixel(3, 200), 0x0000FFu);
}

TEST(TPicture, IsMadeWhiteAtItsFirstUse) {
  TPicture p;
  // No surface exists until Get is first called. The first call makes a white surface of the
  // picture size, and later calls return that same surface.
  EXPECT_FALSE(p.IsMade());
  TSurface& s = p.Get();
  EXPECT_TRUE(p.IsMade());
  EXPECT_EQ(s.Width(), kPictureWidth);
  EXPECT_EQ(s.Height(), kPictureHeight);
  EXPECT_TRUE(Painted(s).empty());
  EXPECT_EQ(&p.Get(), &s);
}

}  // namespace
}  // namespace vyr
