// SPDX-License-Identifier: MIT
#include "names.h"

namespace vyr {

std::string ApplyExtensionRule(std::string_view name, std::string_view extension) {
  // A name shorter than the extension is compared whole, so it never matches and always gets the
  // extension.
  const std::string_view tail = name.size() < extension.size() ? name : name.substr(name.size() - extension.size());
  std::string result(name);
  if (tail != extension) result += extension;
  return result;
}

std::string BaseName(std::string_view path) {
  // The program's own separators are "\\" and ":"; "/" is the one the file system uses here.
  const std::size_t separator = path.find_last_of("\\:/");
  std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  // Only the last dot goes: "my.house.vyr" gives "my.house", and ".vyr" gives an empty name.
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

std::string LocalTimeText(std::time_t when, const char* format) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  // strftime gives 0 when the text would not fit in 64 bytes, so the result is then empty.
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace vyr
