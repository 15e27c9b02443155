// SPDX-License-Identifier: MIT
#include "surface.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// A fill compares whole blocks of pixels: 16 pixels are 48 bytes, three vector registers.
constexpr int kBlock = 16;

// The border pixels of the rows a fill reaches, one bit a pixel in 64-bit words laid out as the
// marks, each word found when first asked for. The columns past the right edge count as
// border, so that every search for the end of a run stops at the edge by itself.
class TBorderBits {
 public:
  TBorderBits(const std::uint8_t* pixels, int width, std::size_t words, TColor border, std::uint64_t* bits,
              std::uint8_t* known)
      : pixels_(pixels),
        width_(width),
        words_(words),
        bits_(bits),
        known_(known),
        red_(RedOf(border)),
        green_(GreenOf(border)),
        blue_(BlueOf(border)) {
    for (int j = 0; j < 3 * kBlock; ++j) pattern_[j] = j % 3 == 0 ? red_ : j % 3 == 1 ? green_ : blue_;
  }

  // The border bits of word w of row r.
  std::uint64_t Word(int r, std::size_t w) {
    const std::size_t i = static_cast<std::size_t>(r) * words_ + w;
    if (!known_[i]) {
      known_[i] = 1;
      bits_[i] = Compute(r, static_cast<int>(w) * 64);
      if (r < top_) top_ = r;
      if (r > bottom_) bottom_ = r;
    }
    return bits_[i];
  }

  // The first border column in [from, width) of row r, or width.
  int Next(int r, int from) {
    if (from >= width_) return width_;
    std::size_t w = static_cast<std::size_t>(from) >> 6;
    std::uint64_t word = Word(r, w) & (~std::uint64_t{0} << (from & 63));
    while (word == 0) {
      if (++w == words_) return width_;
      word = Word(r, w);
    }
    return static_cast<int>(w * 64) + std::countr_zero(word);
  }
  // The last border column in [0, from] of row r, or -1.
  int Previous(int r, int from) {
    if (from < 0) return -1;
    std::size_t w = static_cast<std::size_t>(from) >> 6;
    std::uint64_t word = Word(r, w) & (~std::uint64_t{0} >> (63 - (from & 63)));
    while (word == 0) {
      if (w-- == 0) return -1;
      word = Word(r, w);
    }
    return static_cast<int>(w * 64) + 63 - std::countl_zero(word);
  }

  // The rows whose words were found, so that their known flags can be cleared; top > bottom
  // when there are none.
  int Top() const { return top_; }
  int Bottom() const { return bottom_; }

 private:
  // Bits for the 64 columns from col of row r.
  std::uint64_t Compute(int r, int col) const {
    const int count = std::min(64, width_ - col);
    const std::uint8_t* p = pixels_ + (static_cast<std::size_t>(r) * width_ + col) * 3;
    std::uint64_t bits = count == 64 ? 0 : ~std::uint64_t{0} << count;
    int k = 0;
    for (; k + kBlock <= count; k += kBlock) bits |= static_cast<std::uint64_t>(Block(p + k * 3)) << k;
    for (; k < count; ++k)
      if (p[k * 3] == red_ && p[k * 3 + 1] == green_ && p[k * 3 + 2] == blue_) bits |= std::uint64_t{1} << k;
    return bits;
  }

  // One bit for each of the 16 pixels at p that has the border colour. Each byte is compared
  // with the colour laid out as 16 pixels; a pixel matches when its three bytes all do, which
  // leaves its bit at 3k; the bits at 3k are then gathered to k.
  std::uint32_t Block(const std::uint8_t* p) const {
    std::uint64_t bytes;
#if defined(__SSE2__)
    const __m128i* const q = reinterpret_cast<const __m128i*>(p);
    const __m128i* const c = reinterpret_cast<const __m128i*>(pattern_);
    bytes = static_cast<std::uint64_t>(
                static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q), _mm_loadu_si128(c))))) |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q + 1), _mm_loadu_si128(c + 1)))))
                << 16 |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q + 2), _mm_loadu_si128(c + 2)))))
                << 32;
#else
    bytes = 0;
    for (int j = 0; j < 3 * kBlock; ++j) bytes |= static_cast<std::uint64_t>(p[j] == pattern_[j]) << j;
#endif
    std::uint64_t x = bytes & (bytes >> 1) & (bytes >> 2) & 0x249249249249;
    if (x == 0) return 0;
    x = (x | x >> 2) & 0x0C30C30C30C3;
    x = (x | x >> 4) & 0x00F00F00F00F;
    x = (x | x >> 8) & 0x0000FF0000FF;
    return static_cast<std::uint32_t>((x | x >> 16) & 0xFFFF);
  }

  const std::uint8_t* pixels_;
  int width_;
  std::size_t words_;
  std::uint64_t* bits_;
  std::uint8_t* known_;
  std::uint8_t red_, green_, blue_;
  alignas(16) std::uint8_t pattern_[3 * kBlock];
  int top_ = std::numeric_limits<int>::max();
  int bottom_ = -1;
};

// The marks of one row, one bit a pixel.
struct TMarkRow {
  std::uint64_t* bits;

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
// rows above and below it are searched for the runs that touch it. The searches are over bits:
// the border pixels of a row and its marks, 64 columns a word.
void TSurface::FloodFill(int col, int row, TColor border) {
  if (!Contains(col, row) || Pixel(col, row) == border) return;
  // A pixel is taken once: the mark lets the fill spread through pixels that already hold
  // the fill colour, as a border fill must, and keeps the work linear in the area. The marks
  // and the known flags of the border words are kept between fills, all clear, and each fill
  // clears the rows it used however it ends, so that a small fill costs no more than its own
  // rows.
  const std::size_t words = (static_cast<std::size_t>(width_) + 63) / 64;
  if (fillMarks_.size() != words * height_) {
    fillMarks_.assign(words * height_, 0);
    fillBorders_.assign(words * height_, 0);
    fillKnown_.assign(words * height_, 0);
  }
  auto marksOf = [&](int r) { return TMarkRow{fillMarks_.data() + r * words}; };
  std::uint8_t* const pixels = pixels_.data();
  TBorderBits borders(pixels, width_, words, border, fillBorders_.data(), fillKnown_.data());
  int top = row, bottom = row;
  auto clear = [&] {
    std::fill(fillMarks_.begin() + top * words, fillMarks_.begin() + (bottom + 1) * words, std::uint64_t{0});
    if (borders.Top() <= borders.Bottom())
      std::fill(fillKnown_.begin() + borders.Top() * words, fillKnown_.begin() + (borders.Bottom() + 1) * words,
                std::uint8_t{0});
  };

  std::uint8_t brushBlock[3 * kBlock];
  for (int j = 0; j < 3 * kBlock; j += 3) {
    brushBlock[j] = RedOf(brush_);
    brushBlock[j + 1] = GreenOf(brush_);
    brushBlock[j + 2] = BlueOf(brush_);
  }
  // The open run through the open column c of row r. It ends at the border colour or at the
  // edge, never at a mark: every run is taken whole, with a border pixel or the edge on each
  // side of it, so no unmarked open pixel lies next to a marked one in its row. Leftwards it
  // is followed only when asked: inside a searched stretch, the pixel before c was found
  // closed.
  auto runLeft = [&](int r, int c) { return borders.Previous(r, c - 1) + 1; };
  auto runRight = [&](int r, int c) { return borders.Next(r, c + 1) - 1; };
  auto take = [&](int r, int left, int right) {
    marksOf(r).Mark(left, right);
    // Whole blocks, then one more that ends with the run and overlaps the last: every copy
    // begins on a pixel, so the overlap writes the same bytes again.
    constexpr int kBlockBytes = 3 * kBlock;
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
        const std::uint64_t* const marks = fillMarks_.data() + r * words;
        // The open pixels of the stretch, a word at a time: neither marked nor of the border
        // colour.
        const std::size_t lastWord = static_cast<std::size_t>(run.right) >> 6;
        std::size_t w = static_cast<std::size_t>(run.left) >> 6;
        std::uint64_t open = ~(marks[w] | borders.Word(r, w)) & (~std::uint64_t{0} << (run.left & 63));
        for (;;) {
          if (w == lastWord) open &= ~std::uint64_t{0} >> (63 - (run.right & 63));
          if (open == 0) {
            if (++w > lastWord) break;
            open = ~(marks[w] | borders.Word(r, w));
            continue;
          }
          const int c = static_cast<int>(w * 64) + std::countr_zero(open);
          const int left = c == run.left ? runLeft(r, c) : c;
          const int right = runRight(r, c);
          take(r, left, right);
          pending.push_back({r, left, right});
          // The pixel after the run has the border colour or lies past the edge.
          const int next = right + 2;
          if (next > run.right) break;
          w = static_cast<std::size_t>(next) >> 6;
          open = ~(marks[w] | borders.Word(r, w)) & (~std::uint64_t{0} << (next & 63));
        }
      }
    }
  } catch (...) {
    clear();
    throw;
  }
  clear();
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
