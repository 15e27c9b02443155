// SPDX-License-Identifier: MIT
// Tells from its first bytes which statement a normalised program line holds.
#pragma once

#include <cstdint>
#include <string_view>

namespace vyr {

enum TStatementKind : std::uint8_t {
  skUnknown = 0,
  skLine = 1,
  skBox = 2,
  skCircle = 3,
  skArc = 4,
  skPaint = 5,
  skRem = 6,
  skEnd = 7,
  skPaint24 = 8,
  skText = 9,
};

TStatementKind ClassifyStatement(std::string_view line);

}  // namespace vyr
