// SPDX-License-Identifier: MIT
// Where the text layout takes its glyphs from: FreeType and fontconfig in the native build
// (text.cpp), a table made from the same face by the native build in the browser build
// (text_table.cpp). Both give the same strokes, so both builds draw the same pixels.
#pragma once

#include <functional>
#include <vector>

namespace vyr {

// The font's cell at one pixel size, in pixels.
struct TCell {
  int ascent;
  int descent;
};

// One horizontal stretch of a glyph's stroke pixels, relative to the pen position on the
// baseline; drawing a glyph is then a copy of its runs, clipped.
struct TRun {
  int dy;
  int dx;
  int length;
};

struct TGlyph {
  std::vector<TRun> runs;
  int advance = 0;
};

// Adds the runs of a bitmap of width × height pixels whose top-left pixel lies at (left, top)
// from the pen, row by row from the top and each row from the left, so that the face's
// bitmaps and the browser's table of them give the same runs in the same order. inked(x, y)
// tells whether the bitmap's pixel is a stroke pixel.
template <typename TInked>
void AppendRuns(std::vector<TRun>& runs, int width, int height, int left, int top, const TInked& inked) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width;) {
      if (!inked(x, y)) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < width && inked(x, y)) ++x;
      runs.push_back({top + y, left + start, x - start});
    }
  }
}

class TGlyphSource {
 public:
  virtual TCell CellAt(int pixelSize) const = 0;
  // The glyph of a code point as the codec decodes it; the raw-byte code points all give the
  // face's missing-glyph box. The glyph is valid until the next call.
  virtual const TGlyph& GlyphOf(char32_t c, int pixelSize) = 0;

 protected:
  ~TGlyphSource() = default;
};

// The em in pixels of a size in points at 96 dpi: the character height without internal
// leading. 0 for a size too small to show; throws TVyrError for one too large.
int PixelSizeOf(int points);

// Calls use with the glyph source, held for this caller alone until use returns. Throws
// TVyrError when there is no font to draw with.
void WithGlyphSource(const std::function<void(TGlyphSource&)>& use);

}  // namespace vyr
