// SPDX-License-Identifier: MIT
// Splits a drawing statement into words, converts its arguments and checks their ranges.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "types.h"

namespace vyr {

struct TParseResult {
  std::string ErrorText;  // empty when the statement can be run; at most 255 bytes
  TValues Values{};
  std::string Text;  // the text of a TEXT statement; at most 255 bytes
};

// Fills result for one normalised line whose keyword is a drawing statement's; any other
// line is left alone.
void ParseStatement(std::string_view line, TParseResult& result);

// The number syntax of the language: decimal with an optional sign, or "$", "X", "0X"
// followed by at most eight significant hexadecimal digits (read as two's complement).
std::optional<std::int32_t> ConvertNumber(std::string_view word);

}  // namespace vyr
