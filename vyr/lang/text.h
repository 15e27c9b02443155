// Characters for the surface: FreeType glyphs of the face that fontconfig finds, drawn
// without anti-aliasing so that only stroke pixels take the font colour.
#pragma once

#include <string_view>

#include "types.h"

namespace vyr {

class Surface;

// Paints the code page 932 text on the surface with the top-left corner of the first
// character cell at (col, row), in the given colour, at the given size in points at 96 dpi.
// Pixels outside the surface are skipped. Throws VyrError when no font can be found.
void PaintText(Surface& surface, int col, int row, std::string_view text, TColor color, int points);

}  // namespace vyr
