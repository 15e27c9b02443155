// SPDX-License-Identifier: MIT
// The drawing statements carried out on the picture surface, and the palette.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "contract.h"
#include "surface.h"
#include "types.h"

namespace vyr {

inline constexpr std::array<TColor, 8> Palette = {
    0x000000,  // black
    0xFF0000,  // blue
    0x0000FF,  // red
    0xFF00FF,  // magenta
    0x008000,  // green of half intensity
    0xFF8000,  // azure
    0x00FFFF,  // yellow
    0xFFFFFF,  // white
};

// The colour of a palette index; the parser lets only 0 to 7 through.
inline TColor PaletteColor(std::int32_t index) {
  VYR_ASSERT(index >= 0 && index < static_cast<std::int32_t>(Palette.size()));
  return Palette[static_cast<std::size_t>(index)];
}

// The size of TEXT, in points.
inline constexpr int kTextPoints = 10;

void DrawLine(TSurface& s, const TValues& v);
void DrawBox(TSurface& s, const TValues& v);
void DrawCircle(TSurface& s, const TValues& v);
void DrawArc(TSurface& s, const TValues& v);
void PaintArea(TSurface& s, const TValues& v);
void PaintArea24(TSurface& s, const TValues& v);
void DrawText(TSurface& s, const TValues& v, std::string_view text);
void ClearPicture(TSurface& s);

// Rounds to the nearest integer, an exact half to the even one.
int RoundEven(double value);

}  // namespace vyr
