// Replacing a file without losing it: write a new file in the same folder, flush it, then
// rename it over the old one, keeping the old one's permissions.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vyr {

// Throws VyrError "ファイル %s を作成できません" when the file cannot be created (or an
// existing one may not be written), "ストリームへの書き込みエラー" when writing fails.
// On failure the old file is untouched and nothing new is left behind.
// A name that is a symbolic link replaces the file it points to.
void ReplaceFileSafely(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vyr
