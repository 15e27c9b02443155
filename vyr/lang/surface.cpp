#include "surface.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "contract.h"
#include "text.h"

namespace vyr {

TSurface::TSurface(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height * 3, 0xFF) {}

TColor TSurface::Pixel(int col, int row) const {
  VYR_ASSERT(Contains(col, row));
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

namespace {

// A fill compares and paints whole blocks of pixels: 16 pixels are 48 bytes, three vector
// registers, and every loop over a block has a fixed length and no early exit, so that the
// compiler turns it into vector instructions.
constexpr int kBlock = 16;
constexpr int kBlockBytes = kBlock * 3;

// Pixel indexes over the whole surface (row * width + column); signed, as a search to the
// left ends one before column 0.
using TIndex = std::ptrdiff_t;

// Finds the pixels of the border colour in a stretch of a row. A block is compared byte by
// byte with the border colour laid out as 16 pixels; a pixel has the border colour when its
// own byte and the two after it all matched, which each pixel's first byte gathers. The 48
// flag bytes are then read as six words, so that the first or last flagged pixel of a block
// is found by counting zero bits, with no loop over its pixels.
class TBorderSearch {
 public:
  TBorderSearch(const std::uint8_t* pixels, TIndex pixelCount, TColor border)
      : pixels_(pixels),
        lastBlock_(pixelCount - kBlock - 1),
        red_(RedOf(border)),
        green_(GreenOf(border)),
        blue_(BlueOf(border)) {
    for (int j = 0; j < kBlockBytes + 2; ++j) colour_[j] = j % 3 == 0 ? red_ : j % 3 == 1 ? green_ : blue_;
    for (int j = 0; j < kBlockBytes; ++j) first_[j] = j % 3 == 0 ? 1 : 0;
    std::memcpy(firstWords_, first_, sizeof first_);
  }

  bool IsBorder(TIndex i) const {
    const std::uint8_t* p = pixels_ + i * 3;
    return p[0] == red_ && p[1] == green_ && p[2] == blue_;
  }

  // The first border pixel in [from, to], or to + 1 when there is none.
  TIndex First(TIndex from, TIndex to) const { return FirstWhere<true>(from, to); }
  // The first pixel in [from, to] that is not a border pixel, or to + 1.
  // Stretches of the border colour are mostly an outline crossed, a pixel or two wide, so the
  // first two pixels are looked at on their own before the search goes block by block.
  TIndex FirstOther(TIndex from, TIndex to) const {
    for (const TIndex end = std::min(to, from + 1); from <= end; ++from)
      if (!IsBorder(from)) return from;
    return FirstWhere<false>(from, to);
  }

  // The last border pixel in [downTo, from], or downTo - 1 when there is none. Each block
  // ends at i and may begin before downTo: a flag found there is outside the stretch.
  TIndex Last(TIndex from, TIndex downTo) const {
    TIndex i = from;
    for (const TIndex end = std::max(downTo, TIndex{kBlock - 1}); i >= end && i - (kBlock - 1) <= lastBlock_;
         i -= kBlock) {
      std::uint64_t flags[kWords];
      Flags(i - (kBlock - 1), flags);
      if (((flags[0] | flags[2] | flags[4]) | (flags[1] | flags[3] | flags[5])) == 0) continue;
      for (int k = kWords - 1;; --k)
        if (flags[k]) return std::max(i - (kBlock - 1) + (k * 8 + LastByte(flags[k])) / 3, downTo - 1);
    }
    for (; i >= downTo; --i)
      if (IsBorder(i)) return i;
    return downTo - 1;
  }

 private:
  static constexpr int kWords = kBlockBytes / 8;

  static int FirstByte(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return std::countr_zero(word) / 8;
    return std::countl_zero(word) / 8;
  }
  static int LastByte(std::uint64_t word) {
    if constexpr (std::endian::native == std::endian::little) return 7 - std::countl_zero(word) / 8;
    return 7 - std::countr_zero(word) / 8;
  }

  // Each block begins at i and may run past to: a pixel found there is outside the stretch.
  template <bool border>
  TIndex FirstWhere(TIndex from, TIndex to) const {
    TIndex i = from;
    for (const TIndex end = std::min(to, lastBlock_); i <= end; i += kBlock) {
      std::uint64_t flags[kWords];
      Flags(i, flags);
      if constexpr (!border)
        for (int k = 0; k < kWords; ++k) flags[k] ^= firstWords_[k];
      if (((flags[0] | flags[2] | flags[4]) | (flags[1] | flags[3] | flags[5])) == 0) continue;
      for (int k = 0;; ++k)
        if (flags[k]) return std::min(i + (k * 8 + FirstByte(flags[k])) / 3, to + 1);
    }
    for (; i <= to; ++i)
      if (IsBorder(i) == border) return i;
    return to + 1;
  }

  // The flags of the block of pixels from i: byte 3k is 1 where pixel k has the border
  // colour, every other byte is 0. The comparison reads the two bytes after the block,
  // which is why the last block of the surface is searched pixel by pixel.
  void Flags(TIndex i, std::uint64_t (&words)[kWords]) const {
    const std::uint8_t* p = pixels_ + i * 3;
    std::uint8_t flags[kBlockBytes];
    for (int j = 0; j < kBlockBytes; ++j)
      flags[j] = first_[j] & (p[j] == colour_[j]) & (p[j + 1] == colour_[j + 1]) & (p[j + 2] == colour_[j + 2]);
    std::memcpy(words, flags, sizeof flags);
  }

  const std::uint8_t* pixels_;
  TIndex lastBlock_;  // the last pixel a compared block may start at
  std::uint8_t red_, green_, blue_;
  std::uint8_t colour_[kBlockBytes + 2];
  std::uint8_t first_[kBlockBytes];
  std::uint64_t firstWords_[kWords];
};

// The marks of one row, one bit a pixel, searched 64 columns at a time.
struct TMarkRow {
  std::uint64_t* bits;

  // The first column in [from, to] whose mark is `marked`, or to + 1.
  template <bool marked>
  int First(int from, int to) const {
    if (from > to) return to + 1;
    int w = from >> 6;
    std::uint64_t word = (marked ? bits[w] : ~bits[w]) & (~std::uint64_t{0} << (from & 63));
    while (word == 0) {
      if (++w > to >> 6) return to + 1;
      word = marked ? bits[w] : ~bits[w];
    }
    return std::min(w * 64 + std::countr_zero(word), to + 1);
  }
  void Mark(int first, int last) {
    for (int w = first >> 6; w <= last >> 6; ++w) {
      std::uint64_t word = ~std::uint64_t{0};
      if (w == first >> 6) word &= ~std::uint64_t{0} << (first & 63);
      if (w == last >> 6) word &= ~std::uint64_t{0} >> (63 - (last & 63));
      bits[w] |= word;
    }
  }
};

}  // namespace

// A span fill: each run of open pixels in a row is found, marked and painted whole, and the
// rows above and below it are searched for the runs that touch it.
void TSurface::FloodFill(int col, int row, TColor border) {
  if (!Contains(col, row) || Pixel(col, row) == border) return;
  // A pixel is taken once: the mark lets the fill spread through pixels that already hold
  // the fill colour, as a border fill must, and keeps the work linear in the area. The marks
  // are kept between fills, all clear, and each fill clears the rows it marked however it
  // ends, so that a small fill costs no more than its own rows.
  const std::size_t words = (static_cast<std::size_t>(width_) + 63) / 64;
  if (fillMarks_.size() != words * height_) fillMarks_.assign(words * height_, 0);
  auto marksOf = [&](int r) { return TMarkRow{fillMarks_.data() + r * words}; };
  int top = row, bottom = row;
  auto clearMarks = [&] {
    std::fill(fillMarks_.begin() + top * words, fillMarks_.begin() + (bottom + 1) * words, std::uint64_t{0});
  };

  std::uint8_t* const pixels = pixels_.data();
  const TBorderSearch borders(pixels, static_cast<TIndex>(width_) * height_, border);
  std::uint8_t brushBlock[kBlockBytes];
  for (int j = 0; j < kBlockBytes; j += 3) {
    brushBlock[j] = RedOf(brush_);
    brushBlock[j + 1] = GreenOf(brush_);
    brushBlock[j + 2] = BlueOf(brush_);
  }
  // The open run through the open column c of row r. It ends at the border colour or at the
  // edge, never at a mark: every run is taken whole, with a border pixel or the edge on each
  // side of it, so no unmarked open pixel lies next to a marked one in its row. Leftwards it
  // is followed only when asked: inside a searched stretch, the pixel before c was found
  // closed.
  auto runLeft = [&](int r, int c) {
    const TIndex base = static_cast<TIndex>(r) * width_;
    return static_cast<int>(borders.Last(base + c - 1, base) - base) + 1;
  };
  auto runRight = [&](int r, int c) {
    const TIndex base = static_cast<TIndex>(r) * width_;
    return static_cast<int>(borders.First(base + c + 1, base + width_ - 1) - base) - 1;
  };
  auto take = [&](int r, int left, int right) {
    marksOf(r).Mark(left, right);
    // Whole blocks, then one more that ends with the run and overlaps the last: every copy
    // begins on a pixel, so the overlap writes the same bytes again.
    std::uint8_t* p = pixels + (static_cast<std::size_t>(r) * width_ + left) * 3;
    std::uint8_t* const end = p + static_cast<std::size_t>(right - left + 1) * 3;
    if (end - p >= kBlockBytes) {
      for (; end - p > kBlockBytes; p += kBlockBytes) std::memcpy(p, brushBlock, kBlockBytes);
      std::memcpy(end - kBlockBytes, brushBlock, kBlockBytes);
    } else if (end - p >= 12) {
      for (; end - p > 12; p += 12) std::memcpy(p, brushBlock, 12);
      std::memcpy(end - 12, brushBlock, 12);
    } else {
      for (; p < end; p += 3) std::memcpy(p, brushBlock, 3);
    }
    top = std::min(top, r);
    bottom = std::max(bottom, r);
  };

  // A run that has been taken; the rows next to it remain to be searched.
  struct Run {
    int row, left, right;
  };
  std::vector<Run> pending;
  pending.reserve(static_cast<std::size_t>(height_) * 4);
  // Only the pending list can fail to grow; the marks are cleared all the same.
  try {
    const int left = runLeft(row, col), right = runRight(row, col);
    take(row, left, right);
    pending.push_back({row, left, right});
    while (!pending.empty()) {
      const Run run = pending.back();
      pending.pop_back();
      for (const int r : {run.row - 1, run.row + 1}) {
        if (r < 0 || r >= height_) continue;
        const TMarkRow marks = marksOf(r);
        const TIndex base = static_cast<TIndex>(r) * width_;
        int c = run.left;
        while ((c = marks.First<false>(c, run.right)) <= run.right) {
          // An unmarked pixel is open unless it has the border colour; past a stretch of the
          // border colour, the search goes on from the next pixel of another colour.
          if (borders.IsBorder(base + c)) {
            c = static_cast<int>(borders.FirstOther(base + c + 1, base + run.right) - base);
            continue;
          }
          const int left = c == run.left ? runLeft(r, c) : c;
          const int right = runRight(r, c);
          take(r, left, right);
          pending.push_back({r, left, right});
          // The pixel after the run has the border colour or lies past the edge.
          c = right + 2;
        }
      }
    }
  } catch (...) {
    clearMarks();
    throw;
  }
  clearMarks();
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
  for (int c = 0; c < right - left; ++c) std::memcpy(firstRow + c * 3, rgb, 3);
  const std::size_t rowBytes = static_cast<std::size_t>(right - left) * 3;
  for (int r = top + 1; r < bottom; ++r)
    std::memcpy(&pixels_[(static_cast<std::size_t>(r) * width_ + left) * 3], firstRow, rowBytes);
}

TSurface& TPicture::Get() {
  if (!surface_) surface_ = std::make_unique<TSurface>(width_, height_);
  return *surface_;
}

}  // namespace vyr
