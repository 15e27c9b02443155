// SPDX-License-Identifier: MIT
// The two file-name rules of the file and picture commands. A path is taken as the file
// system holds it (UTF-8 on Linux), in which no byte of a multi-byte character can be
// mistaken for a separator or a dot.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace vyr {

// The name with the extension appended unless its last bytes equal it, capital and small
// letters counting as different; a name shorter than the extension is compared whole.
// So "house" gives "house.vyr", "house.vyr" stays, and "house.VYR" gives "house.VYR.vyr".
std::string ApplyExtensionRule(std::string_view name, std::string_view extension);

// The part after the last "\\", ":" or "/", without the extension that runs from its
// last "." to its end: "C:\\work\\my.house.vyr" gives "my.house", "plan" gives "plan".
std::string BaseName(std::string_view path);

// The local time of `when` as the strftime format writes it ("%Y%m%d-%H%M%S" for the stamp
// that begins the names of recovered and kept files).
std::string LocalTimeText(std::time_t when, const char* format);

}  // namespace vyr
