// SPDX-License-Identifier: MIT
// Characters for the surface: FreeType glyphs of the face that fontconfig finds, drawn
// without anti-aliasing so that only stroke pixels take the font colour.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "types.h"

namespace vyr {

class TSurface;

// Paints the code page 932 text on the surface with the top-left corner of the first
// character cell at (col, row), in the given colour, at the given size in points at 96 dpi.
// Pixels outside the surface are skipped. Throws TVyrError when no font can be found.
void PaintText(TSurface& surface, int col, int row, std::string_view text, TColor color, int points);

// The box that PaintText lays the text out in, in pixels: the sum of the characters'
// advances, and the character cell, whose top is the row PaintText is given and whose
// baseline lies `ascent` rows below it. Throws TVyrError when no font can be found.
struct TTextExtent {
  int width = 0;
  int height = 0;
  int ascent = 0;
};
TTextExtent MeasureText(std::string_view text, int points);

// A face as fontconfig names it: a font file and the face's index within it.
struct TFontFile {
  std::string path;
  int index = 0;
};

// The first of the families that is installed with outlines. Throws TVyrError naming the
// families, and the package that brings the stand-in face, when none of them is.
TFontFile FindFontFile(std::span<const std::string_view> families);

}  // namespace vyr
