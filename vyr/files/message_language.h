// SPDX-License-Identifier: MIT
// The language of a program's own messages, for the command-line programs that have a
// Japanese text beside the English one.
#pragma once

#include <cstdlib>
#include <string_view>

namespace vyr {

// Whether the messages are to be Japanese: the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty names Japanese ("ja", "ja_JP.UTF-8", "ja_JP@..."), as the C library would
// pick it. Read from the environment itself: a machine may have no Japanese locale generated,
// and setlocale would then not tell. Inline, so that huemix, which links nothing of vyr, takes
// the same rule from this header.
inline bool JapaneseMessages() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view locale = value;
    return locale.starts_with("ja") && (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
  }
  return false;
}

}  // namespace vyr
