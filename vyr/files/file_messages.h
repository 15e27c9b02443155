// SPDX-License-Identifier: MIT
// The messages of the files layer, in one table: UTF-8, shown to the user as they stand.
#pragma once

#include <string>
#include <string_view>
#include <system_error>

namespace vyr::file_msg {

inline constexpr std::string_view kFilePrefix = "ファイル ";
inline constexpr std::string_view kCannotOpenSuffix = " は開けません";
inline constexpr std::string_view kCannotCreateSuffix = " を作成できません";
inline constexpr std::string_view kWriteError = "ストリームへの書き込みエラー";
inline constexpr std::string_view kJpegErrorPrefix = "JPEG エラー #";
inline constexpr std::string_view kPngErrorPrefix = "PNG エラー: ";

// "ファイル %s は開けません", with the path as given.
inline std::string CannotOpen(std::string_view path) {
  return std::string(kFilePrefix).append(path).append(kCannotOpenSuffix);
}
// "ファイル %s を作成できません", with the path as given.
inline std::string CannotCreate(std::string_view path) {
  return std::string(kFilePrefix).append(path).append(kCannotCreateSuffix);
}
// "JPEG エラー #%d", with the library's message number.
inline std::string JpegError(int code) { return std::string(kJpegErrorPrefix).append(std::to_string(code)); }
// "PNG エラー: %s", with the library's message.
inline std::string PngError(std::string_view message) { return std::string(kPngErrorPrefix).append(message); }

// The system's own words for an errno, safe to ask from several threads at once.
inline std::string SystemReason(int code) { return std::generic_category().message(code); }

}  // namespace vyr::file_msg
