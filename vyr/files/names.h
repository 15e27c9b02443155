// The two file-name rules of the file and picture commands.
#pragma once

#include <string>
#include <string_view>

namespace vyr {

// The name with the extension appended unless its last four bytes equal it (case counts).
std::string ApplyExtensionRule(std::string_view name, std::string_view extension);

// The part after the last "\\", ":" or "/", without the extension that runs from its last ".".
std::string BaseName(std::string_view path);

}  // namespace vyr
