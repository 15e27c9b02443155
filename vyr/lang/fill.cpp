// SPDX-License-Identifier: MIT
// The border fill of the surface: a span fill whose searches are over bits, the border pixels
// of a row and its marks, 64 columns a word.
#include "fill.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "surface.h"
#include "types.h"

namespace vyr {

namespace {

// A fill compares and paints whole blocks of pixels: 16 pixels are 48 bytes, three vector
// registers.
constexpr int kBlock = 16;
constexpr int kBlockBytes = 3 * kBlock;

constexpr std::uint64_t kAllBits = ~std::uint64_t{0};

// The bits of a word for the columns from col to the word's end, and from the word's start up
// to col.
std::uint64_t BitsFrom(int col) { return kAllBits << (col & 63); }
std::uint64_t BitsUpTo(int col) { return kAllBits >> (63 - (col & 63)); }

// One bit a byte for the 48 bytes at p, set where the byte equals its byte of pattern.
std::uint64_t EqualBytes(const std::uint8_t* p, const std::uint8_t* pattern) {
#if defined(__SSE2__)
  const __m128i* const q = reinterpret_cast<const __m128i*>(p);
  const __m128i* const c = reinterpret_cast<const __m128i*>(pattern);
  auto equal16 = [&](int k) {
    const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(q + k), _mm_loadu_si128(c + k)));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(mask)) << (16 * k);
  };
  return equal16(0) | equal16(1) | equal16(2);
#else
  std::uint64_t bytes = 0;
  for (int j = 0; j < kBlockBytes; ++j) bytes |= static_cast<std::uint64_t>(p[j] == pattern[j]) << j;
  return bytes;
#endif
}

// The 16 pixel bits of a block's 48 byte bits: a pixel matches when its three bytes all do,
// which leaves its bit at 3k, and the bits at 3k are then gathered to k.
std::uint32_t PixelBitsOf(std::uint64_t bytes) {
  std::uint64_t x = bytes & (bytes >> 1) & (bytes >> 2) & 0x249249249249;
  if (x == 0) return 0;
  x = (x | x >> 2) & 0x0C30C30C30C3;
  x = (x | x >> 4) & 0x00F00F00F00F;
  x = (x | x >> 8) & 0x0000FF0000FF;
  return static_cast<std::uint32_t>((x | x >> 16) & 0xFFFF);
}

// The border pixels of the rows a fill reaches, one bit a pixel in 64-bit words laid out as the
// marks, each word found when first asked for: a fill that stays in a small area never looks
// at the rest of the picture. The columns past the right edge count as border, so that every
// search for the end of a run stops at the edge by itself.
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
    for (int j = 0; j < kBlockBytes; ++j) pattern_[j] = j % 3 == 0 ? red_ : j % 3 == 1 ? green_ : blue_;
  }

  // The border bits of word w of row r.
  std::uint64_t Word(int r, std::size_t w) {
    const std::size_t i = static_cast<std::size_t>(r) * words_ + w;
    if (!known_[i]) {
      known_[i] = 1;
      bits_[i] = ScanWord(r, static_cast<int>(w) * 64);
      if (r < top_) top_ = r;
      if (r > bottom_) bottom_ = r;
    }
    return bits_[i];
  }

  // The first border column in [from, width) of row r, or width.
  int Next(int r, int from) {
    if (from >= width_) return width_;
    std::size_t w = static_cast<std::size_t>(from) >> 6;
    std::uint64_t word = Word(r, w) & BitsFrom(from);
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
    std::uint64_t word = Word(r, w) & BitsUpTo(from);
    while (word == 0) {
      if (w-- == 0) return -1;
      word = Word(r, w);
    }
    return static_cast<int>(w * 64) + 63 - std::countl_zero(word);
  }

  // Clears the known flags of the rows whose words were found, for the next fill.
  void ForgetFoundRows() {
    if (top_ <= bottom_)
      std::fill(known_ + static_cast<std::size_t>(top_) * words_,
                known_ + (static_cast<std::size_t>(bottom_) + 1) * words_, std::uint8_t{0});
  }

 private:
  // The bits of the 64 columns from col of row r: whole blocks compared at once, the pixels
  // short of a block one by one, and the columns past the edge set.
  std::uint64_t ScanWord(int r, int col) const {
    const int count = std::min(64, width_ - col);
    const std::uint8_t* p = pixels_ + (static_cast<std::size_t>(r) * width_ + col) * 3;
    std::uint64_t bits = count == 64 ? 0 : kAllBits << count;
    int k = 0;
    for (; k + kBlock <= count; k += kBlock)
      bits |= static_cast<std::uint64_t>(PixelBitsOf(EqualBytes(p + k * 3, pattern_))) << k;
    for (; k < count; ++k)
      if (p[k * 3] == red_ && p[k * 3 + 1] == green_ && p[k * 3 + 2] == blue_) bits |= std::uint64_t{1} << k;
    return bits;
  }

  const std::uint8_t* pixels_;
  int width_;
  std::size_t words_;
  std::uint64_t* bits_;
  std::uint8_t* known_;
  std::uint8_t red_, green_, blue_;
  // The border colour laid out as a block of pixels.
  alignas(16) std::uint8_t pattern_[kBlockBytes];
  // The rows whose words were found; top > bottom while there are none.
  int top_ = std::numeric_limits<int>::max();
  int bottom_ = -1;
};

// Sets the bits of columns first to last in the marks of one row.
void MarkColumns(std::uint64_t* row, int first, int last) {
  for (int w = first >> 6; w <= last >> 6; ++w) {
    std::uint64_t word = kAllBits;
    if (w == first >> 6) word &= BitsFrom(first);
    if (w == last >> 6) word &= BitsUpTo(last);
    row[w] |= word;
  }
}

// Copies the brush, laid out as a block, over the bytes from p to end. Whole blocks, then one
// more that ends with the run and overlaps the last: every copy begins on a pixel, so the
// overlap writes the same bytes again. A run shorter than a block is done in four-pixel steps
// the same way, and one shorter than that a pixel at a time.
void PaintBytes(std::uint8_t* p, std::uint8_t* const end, const std::uint8_t* brushBlock) {
  constexpr std::ptrdiff_t kQuad = 12;
  if (end - p >= kBlockBytes) {
    for (; end - p > kBlockBytes; p += kBlockBytes) std::memcpy(p, brushBlock, kBlockBytes);
    std::memcpy(end - kBlockBytes, brushBlock, kBlockBytes);
  } else if (end - p >= kQuad) {
    for (; end - p > kQuad; p += kQuad) std::memcpy(p, brushBlock, kQuad);
    std::memcpy(end - kQuad, brushBlock, kQuad);
  } else {
    for (; p < end; p += 3) std::memcpy(p, brushBlock, 3);
  }
}

// One border fill from its start to its end. A run of open pixels in a row is found, marked
// and painted whole, and the rows above and below it are searched for the runs that touch it,
// each of which is taken in turn. A pixel is taken once: the mark lets the fill spread through
// pixels that already hold the brush colour, as a border fill must, and keeps the work linear
// in the area.
class TSpanFill {
 public:
  TSpanFill(TFillScratch& scratch, std::uint8_t* pixels, int width, int height, TColor border, TColor brush)
      : pixels_(pixels),
        width_(width),
        height_(height),
        words_(scratch.FitTo(width, height)),
        marks_(scratch.marks.data()),
        borders_(pixels, width, words_, border, scratch.borders.data(), scratch.known.data()) {
    for (int j = 0; j < kBlockBytes; j += 3) {
      brushBlock_[j] = RedOf(brush);
      brushBlock_[j + 1] = GreenOf(brush);
      brushBlock_[j + 2] = BlueOf(brush);
    }
  }
  // However the fill ends, an exception included, the rows it used are left clear for the next.
  ~TSpanFill() { ClearUsedRows(); }
  TSpanFill(const TSpanFill&) = delete;
  TSpanFill& operator=(const TSpanFill&) = delete;

  // Fills from the open pixel (col, row).
  void From(int col, int row) {
    pending_.reserve(static_cast<std::size_t>(height_) * 4);
    const int left = RunStart(row, col);
    const int right = RunEnd(row, col);
    Take(row, left, right);
    while (!pending_.empty()) {
      const TRun run = pending_.back();
      pending_.pop_back();
      // One call for both rows, so that the compiler makes the whole fill one function and
      // keeps its state in registers: with a call for each row it did neither, and a large
      // fill took about a fifth more instructions.
      for (const int r : {run.row - 1, run.row + 1})
        if (r >= 0 && r < height_) TakeRunsTouching(run, r);
    }
  }

 private:
  // A run that has been taken; the rows next to it remain to be searched.
  struct TRun {
    int row, left, right;
  };

  // The ends of the open run through the open column c of row r. A run ends at the border
  // colour or at the edge, never at a mark: every run is taken whole, with a border pixel or
  // the edge on each side of it, so no unmarked open pixel lies next to a marked one in its
  // row.
  int RunStart(int r, int c) { return borders_.Previous(r, c - 1) + 1; }
  int RunEnd(int r, int c) { return borders_.Next(r, c + 1) - 1; }

  // The open pixels of word w of row r: neither marked nor of the border colour.
  std::uint64_t OpenBits(int r, std::size_t w) {
    return ~(marks_[static_cast<std::size_t>(r) * words_ + w] | borders_.Word(r, w));
  }

  // The first open column in [from, to] of row r, or to + 1 when there is none. The callers
  // see to it that from <= to, which keeps the first word inside the row.
  int FirstOpen(int r, int from, int to) {
    const std::size_t lastWord = static_cast<std::size_t>(to) >> 6;
    std::size_t w = static_cast<std::size_t>(from) >> 6;
    std::uint64_t open = OpenBits(r, w) & BitsFrom(from);
    for (;;) {
      if (w == lastWord) open &= BitsUpTo(to);
      if (open != 0) return static_cast<int>(w * 64) + std::countr_zero(open);
      if (++w > lastWord) return to + 1;
      open = OpenBits(r, w);
    }
  }

  // Takes every open run of row r, the row above or below run, that touches run's columns.
  // Leftwards a run is followed only when it is found at run's first column: further in, the
  // search itself found the pixel before it closed. The pixel after a run has the border
  // colour or lies past the edge, so the search goes on from two columns past it.
  void TakeRunsTouching(const TRun& run, int r) {
    for (int c = FirstOpen(r, run.left, run.right); c <= run.right;) {
      const int left = c == run.left ? RunStart(r, c) : c;
      const int right = RunEnd(r, c);
      Take(r, left, right);
      if (right + 2 > run.right) break;
      c = FirstOpen(r, right + 2, run.right);
    }
  }

  // Marks and paints the run from left to right of row r, and leaves the rows beside it to be
  // searched.
  void Take(int r, int left, int right) {
    MarkColumns(marks_ + static_cast<std::size_t>(r) * words_, left, right);
    std::uint8_t* const start = pixels_ + (static_cast<std::size_t>(r) * width_ + left) * 3;
    PaintBytes(start, start + static_cast<std::size_t>(right - left + 1) * 3, brushBlock_);
    top_ = std::min(top_, r);
    bottom_ = std::max(bottom_, r);
    pending_.push_back({r, left, right});
  }

  // Clears the marks and the known flags of the rows this fill used.
  void ClearUsedRows() {
    if (top_ <= bottom_)
      std::fill(marks_ + static_cast<std::size_t>(top_) * words_,
                marks_ + (static_cast<std::size_t>(bottom_) + 1) * words_, std::uint64_t{0});
    borders_.ForgetFoundRows();
  }

  std::uint8_t* const pixels_;
  const int width_;
  const int height_;
  const std::size_t words_;
  std::uint64_t* const marks_;
  TBorderBits borders_;
  std::uint8_t brushBlock_[kBlockBytes];
  // The rows that hold marks; top > bottom before the first.
  int top_ = std::numeric_limits<int>::max();
  int bottom_ = -1;
  std::vector<TRun> pending_;
};

}  // namespace

// The start is looked at first, so that a fill that changes nothing does not make the fill's
// memory either.
void TSurface::FloodFill(int col, int row, TColor border) {
  if (!Contains(col, row) || Pixel(col, row) == border) return;
  TSpanFill fill(fillScratch_, Data(), width_, height_, border, brush_);
  fill.From(col, row);
}

}  // namespace vyr
