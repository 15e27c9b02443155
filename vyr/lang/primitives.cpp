// SPDX-License-Identifier: MIT
#include "primitives.h"

#include <array>
#include <cmath>

namespace vyr {
namespace {

// Circles and arcs are chains of segments through the points at k / 100 radian.
constexpr int kStepsPerTurn = 628;

// The largest angle step an arc reaches: an end of 721 degrees, or an end below the start
// with one turn added.
constexpr int kMaxTableStep = 1258 + kStepsPerTurn;

// cos and sin of every angle step up to kMaxTableStep, computed once by the same calls as
// for a single step, so a table entry is the very value those calls give. A circle then
// costs its 629 segments and no trigonometry.
struct TStepPoint {
  double cos;
  double sin;
};
const std::array<TStepPoint, kMaxTableStep + 1>& StepTable() {
  static const auto table = [] {
    std::array<TStepPoint, kMaxTableStep + 1> t{};
    for (int k = 0; k <= kMaxTableStep; ++k) t[k] = {std::cos(k / 100.0), std::sin(k / 100.0)};
    return t;
  }();
  return table;
}

// Steps beyond the table come only from callers other than the parser, which checks ranges.
TStepPoint AtStep(int k) {
  if (k >= 0 && k <= kMaxTableStep) return StepTable()[k];
  const double t = k / 100.0;
  return {std::cos(t), std::sin(t)};
}

int Row(std::int32_t y) { return kPictureHeight - 1 - y; }

// The angle step of a whole number of degrees; the product is exact and only the
// division is done in floating point.
int DegreesToStep(std::int32_t degrees) { return RoundEven(static_cast<double>(degrees * kStepsPerTurn) / 360.0); }

}  // namespace

int RoundEven(double value) { return static_cast<int>(std::nearbyint(value)); }

void DrawLine(TSurface& s, const TValues& v) {
  s.SetPenColor(PaletteColor(v[4]));
  s.MoveTo(v[0], Row(v[1]));
  s.LineTo(v[2], Row(v[3]));
}

// Each side starts at a corner and leaves its end to the next side, so all four corners
// are painted and the outline closes on the starting corner.
void DrawBox(TSurface& s, const TValues& v) {
  const int r1 = Row(v[1]), r2 = Row(v[3]);
  s.SetPenColor(PaletteColor(v[4]));
  s.MoveTo(v[0], r1);
  s.LineTo(v[2], r1);
  s.LineTo(v[2], r2);
  s.LineTo(v[0], r2);
  s.LineTo(v[0], r1);
}

// Traced clockwise on the picture, going down from the rightmost point. From a radius of 157
// the last point rounds to one row above the first, and as the end of the last line it stays
// unpainted: the outline then has a one-pixel gap there.
void DrawCircle(TSurface& s, const TValues& v) {
  const int cx = v[0], c = Row(v[1]), r = v[2];
  s.SetPenColor(PaletteColor(v[3]));
  s.MoveTo(cx + r, c);
  const auto& table = StepTable();
  for (int k = 0; k <= kStepsPerTurn; ++k) s.LineTo(cx + RoundEven(r * table[k].cos), c + RoundEven(r * table[k].sin));
}

// Counter-clockwise from the start angle to the end angle; an end below the start gets one
// more turn, so the arc passes the rightmost point. The arc's own end point stays unpainted.
void DrawArc(TSurface& s, const TValues& v) {
  const int cx = v[0], c = Row(v[1]), r = v[2];
  const int start = DegreesToStep(v[3]);
  int end = DegreesToStep(v[4]);
  if (end < start) end = RoundEven(static_cast<double>(v[4] * kStepsPerTurn) / 360.0 + kStepsPerTurn);
  s.SetPenColor(PaletteColor(v[5]));
  auto point = [&](int k, int& col, int& row) {
    const TStepPoint p = AtStep(k);
    col = cx + RoundEven(r * p.cos);
    row = c - RoundEven(r * p.sin);
  };
  int col, row;
  point(start, col, row);
  s.MoveTo(col, row);
  for (int k = start; k <= end; ++k) {
    point(k, col, row);
    s.LineTo(col, row);
  }
}

void PaintArea(TSurface& s, const TValues& v) {
  s.SetBrushColor(PaletteColor(v[2]));
  s.FloodFill(v[0], Row(v[1]), PaletteColor(v[3]));
}

// The levels come blue, green, red; the fill stops only at black.
void PaintArea24(TSurface& s, const TValues& v) {
  s.SetBrushColor(
      MakeColor(static_cast<std::uint8_t>(v[4]), static_cast<std::uint8_t>(v[3]), static_cast<std::uint8_t>(v[2])));
  s.FloodFill(v[0], Row(v[1]), PaletteColor(0));
}

void DrawText(TSurface& s, const TValues& v, std::string_view text) {
  s.SetFontColor(PaletteColor(v[2]));
  s.SetBrushStyle(TBrushStyle::bsClear);
  s.SetFontSize(kTextPoints);
  s.TextOut(v[0], Row(v[1]), text);
}

void ClearPicture(TSurface& s) {
  s.SetBrushColor(0xFFFFFF);
  s.FillRect(0, 0, kPictureWidth, kPictureHeight);
}

}  // namespace vyr
