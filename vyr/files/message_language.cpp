// SPDX-License-Identifier: MIT
#include "message_language.h"

#include <cstdlib>
#include <string_view>

namespace vyr {

bool JapaneseMessages() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    const std::string_view locale = value;
    // Only the first non-empty variable decides: LANG=ja_JP.UTF-8 with LC_ALL=C gives false, and
    // "jam" fails on the character after "ja".
    return locale.starts_with("ja") && (locale.size() == 2 || locale[2] == '_' || locale[2] == '.' || locale[2] == '@');
  }
  return false;
}

}  // namespace vyr
