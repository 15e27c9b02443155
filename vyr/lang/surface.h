// SPDX-License-Identifier: MIT
// The picture surface: a 24-bit raster with a pen, a brush, a font and a current position,
// drawn on by the primitives and handed whole to the picture files.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "fill.h"
#include "types.h"

namespace vyr {

enum class TBrushStyle : std::uint8_t { bsSolid, bsClear };

class TSurface {
 public:
  // A surface of the given size, every pixel white.
  TSurface(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Rows from the top, three bytes a pixel in the order red, green, blue, no padding.
  const std::uint8_t* Data() const { return pixels_.data(); }
  std::uint8_t* Data() { return pixels_.data(); }
  std::size_t Stride() const { return static_cast<std::size_t>(width_) * 3; }

  bool Contains(int col, int row) const { return col >= 0 && row >= 0 && col < width_ && row < height_; }
  // The colour of a pixel inside the surface.
  TColor Pixel(int col, int row) const;
  // Sets one pixel; a point outside the surface is ignored.
  void SetPixel(int col, int row, TColor color);

  void SetPenColor(TColor color) { pen_ = color; }
  // Setting the brush colour also makes a clear brush solid.
  void SetBrushColor(TColor color) {
    brush_ = color;
    brushStyle_ = TBrushStyle::bsSolid;
  }
  void SetBrushStyle(TBrushStyle style) { brushStyle_ = style; }
  void SetFontColor(TColor color) { fontColor_ = color; }
  void SetFontSize(int points) { fontPoints_ = points; }

  TBrushStyle BrushStyle() const { return brushStyle_; }
  int PenCol() const { return penCol_; }
  int PenRow() const { return penRow_; }

  void MoveTo(int col, int row);
  // A one-pixel line in the pen colour from the current position up to, but not including,
  // (col, row), which becomes the current position. Points outside the surface are clipped.
  void LineTo(int col, int row);
  // Border fill: every pixel reachable from (col, row) through edge neighbours without
  // meeting the border colour takes the brush colour. Nothing changes when the start pixel
  // has the border colour or lies outside the surface. The fill has a file of its own, fill.cpp.
  void FloodFill(int col, int row, TColor border);
  // The text (code page 932 bytes) in the font colour with the top-left corner of its first
  // character cell at (col, row). Only the strokes are painted: every caller draws text
  // under a clear brush, so the cell background is never filled.
  void TextOut(int col, int row, std::string_view text);
  // Columns left to right - 1 and rows top to bottom - 1 in the brush colour.
  void FillRect(int left, int top, int right, int bottom);

 private:
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
  TFillScratch fillScratch_;
  TColor pen_ = 0x000000;
  TColor brush_ = 0xFFFFFF;
  TBrushStyle brushStyle_ = TBrushStyle::bsSolid;
  TColor fontColor_ = 0x000000;
  int fontPoints_ = 8;
  int penCol_ = 0;
  int penRow_ = 0;
};

// The picture of the graphics window: made, all white, at its first use, and kept from then on.
class TPicture {
 public:
  TPicture() = default;
  TPicture(int width, int height) : width_(width), height_(height) {}
  // The surface, made now if this is its first use.
  TSurface& Get();
  bool IsMade() const { return surface_ != nullptr; }

 private:
  int width_ = kPictureWidth;
  int height_ = kPictureHeight;
  std::unique_ptr<TSurface> surface_;
};

}  // namespace vyr
