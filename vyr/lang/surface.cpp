// SPDX-License-Identifier: MIT
#include "surface.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "contract.h"
#include "text.h"

namespace vyr {

// Three bytes a pixel, each set to 0xFF, so the new surface starts all white.
TSurface::TSurface(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 3, 0xFF) {}

TColor TSurface::Pixel(int col, int row) const {
  VYR_ASSERT(Contains(col, row));
  // Pixels are stored row after row with no padding, so a pixel's bytes begin at (row * width +
  // col) * 3.
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(row) * width_ + col) * 3];
  return MakeColor(p[0], p[1], p[2]);
}

void TSurface::SetPixel(int col, int row, TColor color) {
  if (!Contains(col, row)) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(row) * width_ + col) * 3];
  p[0] = RedOf(color);
  p[1] = GreenOf(color);
  p[2] = BlueOf(color);
}

void TSurface::MoveTo(int col, int row) {
  penCol_ = col;
  penRow_ = row;
}

// One pixel per step along the longer axis, the end point excluded. The other coordinate is
// the exact line's rounded to the nearest pixel, a tie going to the smaller coordinate
// whichever way the line runs; this is what the platform's line operation paints.
void TSurface::LineTo(int col, int row) {
  // The pen moves to the end point before anything is drawn, so it is updated even when the line
  // is empty or entirely off the surface.
  const int x0 = penCol_, y0 = penRow_;
  penCol_ = col;
  penRow_ = row;
  const long long dx = static_cast<long long>(col) - x0;
  const long long dy = static_cast<long long>(row) - y0;
  const long long n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (n == 0) return;
  // A line as tall as it is wide is walked along the columns.
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const long long major0 = xMajor ? x0 : y0;
  const long long minor0 = xMajor ? y0 : x0;
  const long long majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const long long dMinor = xMajor ? dy : dx;
  const long long majorLimit = xMajor ? width_ : height_;
  const long long minorLimit = xMajor ? height_ : width_;

  // Only the steps whose major coordinate lies on the surface are walked.
  long long first = 0, last = n - 1;
  // This narrows i to the steps whose major coordinate is on the surface. For example, a line
  // running right from major0 = -3 starts at i = 3, the step that reaches column 0.
  if (majorStep > 0) {
    first = std::max(first, -major0);
    last = std::min(last, majorLimit - 1 - major0);
  } else {
    first = std::max(first, major0 - (majorLimit - 1));
    last = std::min(last, major0);
  }
  if (first > last) return;

  // minor = minor0 + floor((2 * dMinor * i + n - 1) / (2 * n)), kept as quotient and remainder.
  const long long twoN = 2 * n;
  // The added n - 1 makes an exact half round down. For example, with n = 2, dMinor = 1 and i = 1:
  // floor(3 / 4) = 0, so the exact value 0.5 rounds to 0.
  long long num = 2 * dMinor * first + n - 1;
  // C++ division truncates towards zero, so a negative numerator is floored by hand. For example,
  // num = -1 and twoN = 4 give q = -1 and r = 3.
  long long q = num >= 0 ? num / twoN : -((-num + twoN - 1) / twoN);
  long long r = num - q * twoN;
  const long long step = 2 * dMinor;
  const std::uint8_t red = RedOf(pen_), green = GreenOf(pen_), blue = BlueOf(pen_);
  for (long long i = first; i <= last; ++i) {
    const long long major = major0 + majorStep * i;
    const long long minor = minor0 + q;
    // A step whose minor coordinate is off the surface paints nothing, but the walk still advances
    // q and r.
    if (minor >= 0 && minor < minorLimit) {
      const long long c = xMajor ? major : minor;
      const long long rr = xMajor ? minor : major;
      std::uint8_t* p = &pixels_[(static_cast<std::size_t>(rr) * width_ + c) * 3];
      p[0] = red;
      p[1] = green;
      p[2] = blue;
    }
    // Each step adds 2 * dMinor to the remainder and carries into q, keeping r within [0, twoN).
    r += step;
    while (r >= twoN) {
      r -= twoN;
      ++q;
    }
    while (r < 0) {
      r += twoN;
      --q;
    }
  }
}

void TSurface::TextOut(int col, int row, std::string_view text) {
  PaintText(*this, col, row, text, fontColor_, fontPoints_);
}

void TSurface::FillRect(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (left >= right || top >= bottom) return;
  const std::uint8_t rgb[3] = {RedOf(brush_), GreenOf(brush_), BlueOf(brush_)};
  std::uint8_t* firstRow = &pixels_[(static_cast<std::size_t>(top) * width_ + left) * 3];
  // Only the first row is filled pixel by pixel; every later row is one copy of it.
  for (int c = 0; c < right - left; ++c) std::memcpy(firstRow + c * 3, rgb, 3);
  const std::size_t rowBytes = static_cast<std::size_t>(right - left) * 3;
  for (int r = top + 1; r < bottom; ++r)
    std::memcpy(&pixels_[(static_cast<std::size_t>(r) * width_ + left) * 3], firstRow, rowBytes);
}

TSurface& TPicture::Get() {
  // The surface is made, all white, only when it is first asked for.
  if (!surface_) surface_ = std::make_unique<TSurface>(width_, height_);
  return *surface_;
}

}  // namespace vyr
