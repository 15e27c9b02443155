// SPDX-License-Identifier: MIT
// The messages of the language, as code page 932 bytes (the listing's own encoding).
#pragma once

#include <string_view>

namespace vyr::msg {

inline constexpr std::string_view kTooFewValues =
    "\x90\xdd\x92\xe8\x92\x6c\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1";  // 設定値が足りません
inline constexpr std::string_view kNotANumber =
    "\x82\xcd\x90\x94\x8e\x9a\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";  // は数字ではありません
inline constexpr std::string_view kOutOfRange =
    "\x82\xcd\x94\xcd\x88\xcd\x8a\x4f\x82\xcc\x90\x94\x8e\x9a\x82\xc5\x82\xb7";  // は範囲外の数字です
inline constexpr std::string_view kBadStatement = "\x96\xbd\x97\xdf\x82\xcc\x8a\xd4\x88\xe1\x82\xa2";  // 命令の間違い
inline constexpr std::string_view kLineSuffix = "\x8d\x73\x81\x46";                                    // 行：

}  // namespace vyr::msg
