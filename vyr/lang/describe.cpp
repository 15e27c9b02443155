// SPDX-License-Identifier: MIT
#include "describe.h"

#include <array>

#include "codec.h"
#include "contract.h"

namespace vyr {
namespace {

// In the order of the palette, which is the language's order of colour numbers.
constexpr std::array<std::string_view, 8> kColorNames = {"黒", "青", "赤", "紫", "緑", "空色", "黄", "白"};

std::string Point(std::int32_t x, std::int32_t y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }

std::string Color(std::int32_t index) { return std::string(ColorName(index)); }

}  // namespace

// The assert turns an index outside 0 to 7 into a stopped program that reports its place, instead
// of a read past kColorNames.
std::string_view ColorName(std::int32_t index) {
  VYR_ASSERT(index >= 0 && index < static_cast<std::int32_t>(kColorNames.size()));
  return kColorNames[static_cast<std::size_t>(index)];
}

// The values are read at the positions where each statement kind puts its arguments. Kinds that
// draw nothing return empty, which Take treats as no line.
std::string DescribeStep(const TRunStep& step) {
  const TValues& v = step.values;
  std::string what;
  switch (step.kind) {
    case skLine: what = "線 " + Point(v[0], v[1]) + " から " + Point(v[2], v[3]) + " まで " + Color(v[4]); break;
    case skBox: what = "四角 角 " + Point(v[0], v[1]) + " と " + Point(v[2], v[3]) + " " + Color(v[4]); break;
    case skCircle: what = "円 中心 " + Point(v[0], v[1]) + " 半径 " + std::to_string(v[2]) + " " + Color(v[3]); break;
    case skArc:
      what = "円弧 中心 " + Point(v[0], v[1]) + " 半径 " + std::to_string(v[2]) + " " + std::to_string(v[3]) +
             " 度から " + std::to_string(v[4]) + " 度 " + Color(v[5]);
      break;
    case skPaint: what = "塗りつぶし " + Point(v[0], v[1]) + " " + Color(v[2]) + " 境界 " + Color(v[3]); break;
    // The levels in the statement's own order, blue first; its border is always black.
    case skPaint24:
      what = "塗りつぶし " + Point(v[0], v[1]) + " 青 " + std::to_string(v[2]) + " 緑 " + std::to_string(v[3]) +
             " 赤 " + std::to_string(v[4]) + " 境界 " + Color(0);
      break;
    // The text is kept as the code page 932 bytes the parser left, so it is converted to UTF-8 to
    // match the rest of the line.
    case skText: what = "文字 " + Point(v[0], v[1]) + " " + Color(v[2]) + " 「" + Cp932ToUtf8(step.text) + "」"; break;
    case skUnknown:
    case skRem:
    case skEnd: return {};
  }
  return std::to_string(step.line) + "行 " + what;
}

void TPictureDescription::Clear() {
  lines_.clear();
  told_ = 0;
  rest_ = 0;
}

void TPictureDescription::Take(const TRunWalk& walk, const TRunStep& step) {
  // Result().line is 0 until a line fails, and steps count from 1, so only the failing line, which
  // drew nothing, is skipped.
  if (walk.Result().line == step.line) return;
  const std::string line = DescribeStep(step);
  if (line.empty()) return;
  // Past kMaxLines, lines are only counted: 205 drawing steps give 200 lines, and Text then adds
  // "ほか 5 行".
  if (told_ == kMaxLines) {
    ++rest_;
    return;
  }
  // Lines are joined by newlines, with none after the last.
  if (told_ > 0) lines_ += '\n';
  lines_ += line;
  ++told_;
}

std::string TPictureDescription::Text() const {
  if (told_ == 0) return "何も描かれていません";
  if (rest_ == 0) return lines_;
  return lines_ + "\nほか " + std::to_string(rest_) + " 行";
}

}  // namespace vyr
