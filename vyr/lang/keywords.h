// SPDX-License-Identifier: MIT
// The keyword table: the one place that ties each statement's keyword to its kind, the
// bytes the classifier compares, and the arguments the parser takes with their ranges.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "classifier.h"
#include "types.h"

namespace vyr {

struct TRange {
  std::int32_t min;
  std::int32_t max;
};

struct TKeyword {
  std::string_view prefix;  // compared byte for byte; a drawing keyword's ends with its blank
  TStatementKind kind;
  int argCount;  // numeric arguments; TEXT takes its text from the words after them
  std::array<TRange, kMaxArgCount> ranges;
};

constexpr TRange kX{0, 640};
constexpr TRange kY{0, 480};
constexpr TRange kRadius{0, 320};
constexpr TRange kAngle{0, 721};
constexpr TRange kColorIndex{0, 7};
constexpr TRange kLevel{0, 255};
constexpr TRange kTextY{10, 480};

// In the order the classifier tries them. No prefix begins another.
inline constexpr std::array<TKeyword, 9> kKeywords = {{
    {"LINE ", skLine, 5, {kX, kY, kX, kY, kColorIndex}},
    {"BOX ", skBox, 5, {kX, kY, kX, kY, kColorIndex}},
    {"CIRCLE ", skCircle, 4, {kX, kY, kRadius, kColorIndex}},
    {"ARC ", skArc, 6, {kX, kY, kRadius, kAngle, kAngle, kColorIndex}},
    {"PAINT ", skPaint, 4, {kX, kY, kColorIndex, kColorIndex}},
    {"REM", skRem, 0, {}},
    {"END", skEnd, 0, {}},
    {"PAINT24 ", skPaint24, 5, {kX, kY, kLevel, kLevel, kLevel}},
    {"TEXT ", skText, 3, {kX, kTextY, kColorIndex}},
}};

// kMaxArgCount is the largest argument count of the table: no fewer, so that every statement's
// arguments fit, and no more, so that no slot goes unused.
constexpr int MaxArgCountOfTable() {
  int most = 0;
  for (const TKeyword& k : kKeywords) most = k.argCount > most ? k.argCount : most;
  return most;
}
static_assert(MaxArgCountOfTable() == kMaxArgCount);

// The keyword row of a kind, or nullptr for skUnknown.
constexpr const TKeyword* KeywordOf(TStatementKind kind) {
  for (const TKeyword& k : kKeywords)
    if (k.kind == kind) return &k;
  return nullptr;
}

}  // namespace vyr
