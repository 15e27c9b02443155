// SPDX-License-Identifier: MIT
// The language of a program's own messages, for the command-line programs that have a
// Japanese text beside the English one.
#pragma once

namespace vyr {

// Whether the messages are to be Japanese: the first of LC_ALL, LC_MESSAGES and LANG that is
// set and not empty names Japanese ("ja", "ja_JP.UTF-8", "ja_JP@..."), as the C library would
// pick it. Read from the environment itself: a machine may have no Japanese locale generated,
// and setlocale would then not tell.
bool JapaneseMessages();

}  // namespace vyr
