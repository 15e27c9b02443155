// SPDX-License-Identifier: MIT
// The texts of the files layer's messages as the user reads them, written out once for every
// test (the tests keep their own copy: one that read the code's table would restate it).
#pragma once

#include <string>
#include <string_view>

namespace vyr::testing {

inline std::string CannotOpenText(std::string_view path) { return "ファイル " + std::string(path) + " は開けません"; }
inline std::string CannotCreateText(std::string_view path) {
  return "ファイル " + std::string(path) + " を作成できません";
}
inline const std::string kWriteErrorText = "ストリームへの書き込みエラー";
inline std::string JpegErrorText(int code) { return "JPEG エラー #" + std::to_string(code); }
inline const std::string kPngErrorPrefixText = "PNG エラー: ";

}  // namespace vyr::testing
