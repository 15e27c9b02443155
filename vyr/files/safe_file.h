// Replacing a file without losing it: write a new file in the same folder, flush it, then
// rename it over the old one, keeping the old one's permissions.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vyr {

// Writes the bytes as the whole new content of the file. Throws VyrError
// "ファイル %s を作成できません", with the path as given, when the file cannot be created: a bad
// name, a folder that is missing or may not be written, a name that is a folder or
// anything else but a plain file, or an existing file that may not be written (one without
// any write permission is refused even where the system would let its owner write it).
// Throws "ストリームへの書き込みエラー" when writing fails, as on a full disk. On failure the old
// file is untouched and nothing new is left behind. A name that is a symbolic link replaces
// the file it points to, which is created if it does not exist yet.
void ReplaceFileSafely(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vyr
