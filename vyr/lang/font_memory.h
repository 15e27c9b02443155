// SPDX-License-Identifier: MIT
// The face fontconfig named for the picture, kept between runs in the user's cache folder
// with the state of every file and folder its answer came from, so that a run whose fonts
// and configuration are as they were takes the same face without reading the configuration
// again. Reading the configuration costs a run far more than everything else it does before
// its first character.
#pragma once

#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "text.h"

namespace vyr {

// The folder the answers are kept in: $XDG_CACHE_HOME/vyr, else ~/.cache/vyr; empty when
// neither can be named, and then nothing is kept.
std::string FontMemoryFolder();

// The face kept in `folder` for `key` (what else the answer depends on: the families asked
// for, the variables fontconfig reads), when every place it was kept with is still as it
// was then: the same file or folder, of the same size and times, or still missing.
std::optional<TFontFile> RecalledFontFile(const std::string& folder, std::string_view key);

// Keeps the face for `key` with the present state of `watched`, the files and folders the
// answer came from. Nothing is kept when one of them changed at or after `askedAt` (less a
// second, for file systems whose times are coarse), as the answer may predate the change, or
// when a name cannot be written down; a failure to write is no error, as the next run asks
// again.
void RememberFontFile(const std::string& folder, std::string_view key, const TFontFile& file,
                      std::span<const std::string> watched, std::time_t askedAt);

}  // namespace vyr
