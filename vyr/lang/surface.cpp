#include "surface.h"

#include <algorithm>
#include <cstring>

#include "contract.h"
#include "text.h"

namespace vyr {

Surface::Surface(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 3, 0xFF) {}

TColor Surface::Pixel(int col, int row) const {
  VYR_ASSERT(Contains(col, row));
  const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(row) * width_ + col) * 3];
  return MakeColor(p[0], p[1], p[2]);
}

void Surface::SetPixel(int col, int row, TColor color) {
  if (!Contains(col, row)) return;
  std::uint8_t* p = &pixels_[(static_cast<std::size_t>(row) * width_ + col) * 3];
  p[0] = RedOf(color);
  p[1] = GreenOf(color);
  p[2] = BlueOf(color);
}

void Surface::MoveTo(int col, int row) {
  penCol_ = col;
  penRow_ = row;
}

// One pixel per step along the longer axis, the end point excluded. The other coordinate is
// the exact line's rounded to the nearest pixel, a tie going to the smaller coordinate
// whichever way the line runs; this is what the platform's line operation paints.
void Surface::LineTo(int col, int row) {
  const int x0 = penCol_, y0 = penRow_;
  penCol_ = col;
  penRow_ = row;
  const long long dx = static_cast<long long>(col) - x0;
  const long long dy = static_cast<long long>(row) - y0;
  const long long n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (n == 0) return;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const long long major0 = xMajor ? x0 : y0;
  const long long minor0 = xMajor ? y0 : x0;
  const long long majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const long long dMinor = xMajor ? dy : dx;
  const long long majorLimit = xMajor ? width_ : height_;
  const long long minorLimit = xMajor ? height_ : width_;

  // Only the steps whose major coordinate lies on the surface are walked.
  long long first = 0, last = n - 1;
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
  long long num = 2 * dMinor * first + n - 1;
  long long q = num >= 0 ? num / twoN : -((-num + twoN - 1) / twoN);
  long long r = num - q * twoN;
  const long long step = 2 * dMinor;
  const std::uint8_t red = RedOf(pen_), green = GreenOf(pen_), blue = BlueOf(pen_);
  for (long long i = first; i <= last; ++i) {
    const long long major = major0 + majorStep * i;
    const long long minor = minor0 + q;
    if (minor >= 0 && minor < minorLimit) {
      const long long c = xMajor ? major : minor;
      const long long rr = xMajor ? minor : major;
      std::uint8_t* p = &pixels_[(static_cast<std::size_t>(rr) * width_ + c) * 3];
      p[0] = red;
      p[1] = green;
      p[2] = blue;
    }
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

void Surface::FloodFill(int col, int row, TColor border) {
  if (!Contains(col, row) || Pixel(col, row) == border) return;
  const std::uint8_t fr = RedOf(brush_), fg = GreenOf(brush_), fb = BlueOf(brush_);
  // A pixel is taken once: the mark lets the fill spread through pixels that already hold
  // the fill colour, as a border fill must, and keeps the work linear in the area. The marks
  // are kept between fills, all clear, and each fill clears the rows it marked however it
  // ends, so that a small fill costs no more than its own rows.
  const std::size_t width = static_cast<std::size_t>(width_);
  if (fillMarks_.size() != width * height_) fillMarks_.assign(width * height_, 0);
  std::uint8_t* const marks = fillMarks_.data();
  std::uint8_t* const pixels = pixels_.data();
  int top = row, bottom = row;
  auto clearMarks = [&] { std::memset(marks + top * width, 0, (bottom - top + 1) * width); };
  // The three bytes of a pixel are compared as one colour value, with no branch between them.
  auto isBorder = [&](std::size_t i) {
    const std::uint8_t* p = pixels + i * 3;
    return MakeColor(p[0], p[1], p[2]) == border;
  };
  auto open = [&](std::size_t i) { return marks[i] == 0 && !isBorder(i); };
  // The last open column of the run that goes right from the open column c: the unmarked
  // stretch is found by memchr, so inside it only the colours need to be compared.
  auto extendRight = [&](std::size_t base, int c) {
    const std::uint8_t* const rowMarks = marks + base;
    const void* marked = std::memchr(rowMarks + c + 1, 1, static_cast<std::size_t>(width_ - 1 - c));
    const int limit = marked ? static_cast<int>(static_cast<const std::uint8_t*>(marked) - rowMarks) - 1 : width_ - 1;
    int right = c;
    while (right < limit && !isBorder(base + right + 1)) ++right;
    return right;
  };
  // Four pixels of the fill colour, copied in whole where a run is long enough.
  std::uint8_t pattern[12];
  for (int i = 0; i < 12; i += 3) {
    pattern[i] = fr;
    pattern[i + 1] = fg;
    pattern[i + 2] = fb;
  }
  auto take = [&](std::size_t first, std::size_t last) {
    std::memset(marks + first, 1, last - first + 1);
    std::uint8_t* p = pixels + first * 3;
    std::uint8_t* const end = pixels + (last + 1) * 3;
    for (; end - p >= 12; p += 12) std::memcpy(p, pattern, 12);
    for (; p < end; p += 3) std::memcpy(p, pattern, 3);
  };
  // A run of open pixels that has been taken; the rows next to it remain to be searched,
  // except the part of the row it was found from that its parent run covers, which is taken.
  struct Run {
    int row, left, right;
    int parentRow, parentLeft, parentRight;
  };
  std::vector<Run> pending;
  // Only the pending list can fail to grow; the marks are cleared all the same.
  try {
    {
      const std::size_t base = static_cast<std::size_t>(row) * width;
      int left = col;
      while (left > 0 && open(base + left - 1)) --left;
      const int right = extendRight(base, col);
      take(base + left, base + right);
      pending.push_back({row, left, right, -1, 0, -1});
    }
    while (!pending.empty()) {
      const Run run = pending.back();
      pending.pop_back();
      for (const int r : {run.row - 1, run.row + 1}) {
        if (r < 0 || r >= height_) continue;
        const std::size_t base = static_cast<std::size_t>(r) * width;
        const bool parent = r == run.parentRow;
        for (int c = run.left; c <= run.right; ++c) {
          if (parent && c >= run.parentLeft && c <= run.parentRight) c = run.parentRight + 1;
          if (c > run.right) break;
          if (!open(base + c)) continue;
          // Only a run that starts at the left end can reach further left: inside, the pixel
          // before c was found closed.
          int left = c;
          if (c == run.left)
            while (left > 0 && open(base + left - 1)) --left;
          const int right = extendRight(base, c);
          take(base + left, base + right);
          top = std::min(top, r);
          bottom = std::max(bottom, r);
          pending.push_back({r, left, right, run.row, run.left, run.right});
          c = right + 1;
        }
      }
    }
  } catch (...) {
    clearMarks();
    throw;
  }
  clearMarks();
}

void Surface::TextOut(int col, int row, std::string_view text) { PaintText(*this, col, row, text, fontColor_, fontPoints_); }

void Surface::FillRect(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, width_);
  bottom = std::min(bottom, height_);
  if (left >= right || top >= bottom) return;
  const std::uint8_t rgb[3] = {RedOf(brush_), GreenOf(brush_), BlueOf(brush_)};
  std::uint8_t* firstRow = &pixels_[(static_cast<std::size_t>(top) * width_ + left) * 3];
  for (int c = 0; c < right - left; ++c) std::memcpy(firstRow + c * 3, rgb, 3);
  const std::size_t rowBytes = static_cast<std::size_t>(right - left) * 3;
  for (int r = top + 1; r < bottom; ++r)
    std::memcpy(&pixels_[(static_cast<std::size_t>(r) * width_ + left) * 3], firstRow, rowBytes);
}

Surface& Picture::Get() {
  if (!surface_) surface_ = std::make_unique<Surface>(width_, height_);
  return *surface_;
}

}  // namespace vyr
