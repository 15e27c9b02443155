// SPDX-License-Identifier: MIT
// The picture told in words, for those who cannot see it: a short Japanese line for each
// drawing statement a run carried out, made from the walk's steps rather than from the pixels,
// so that it says what the program drew and not what a guess at the picture finds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "driver.h"

namespace vyr {

// The Japanese name of a palette colour (UTF-8), as the help's table of colours names it.
std::string_view ColorName(std::int32_t index);

// The line (UTF-8, no line end) for a step that drew, e.g. "4行 円 中心 (320, 240) 半径 100 赤".
// Empty for a statement that draws nothing (REM, END).
std::string DescribeStep(const TRunStep& step);

// The description of one picture, taken step by step as a walk draws it.
class TPictureDescription {
 public:
  // The most lines told one by one; the rest are only counted, so that a long program's
  // description stays something one can listen to.
  static constexpr int kMaxLines = 200;

  // The picture was cleared: nothing is drawn on it.
  void Clear();
  // The step the walk has just taken. The line the walk stopped at as an error drew nothing,
  // although its kind is a drawing statement's, and is left out.
  void Take(const TRunWalk& walk, const TRunStep& step);
  // One line per statement that drew, then "ほか N 行" for those past kMaxLines; for a
  // cleared picture, a line that says nothing is drawn.
  std::string Text() const;

 private:
  std::string lines_;
  int told_ = 0;
  int rest_ = 0;
};

}  // namespace vyr
