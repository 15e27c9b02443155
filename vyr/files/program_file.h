// SPDX-License-Identifier: MIT
// Program files: code page 932 text, lines ended by "\r\n".
#pragma once

#include <string>
#include <string_view>

namespace vyr {

// The text a program file's bytes give: everything before the first zero byte, with each
// "\r\n", lone "\r" and lone "\n" turned into "\r\n". A double-byte character is taken
// whole, so its second byte is never read as a line end; every other byte, valid code
// page 932 or not, is kept as it stands.
std::string ProgramTextFromBytes(std::string_view bytes);

// Reads a program file. Throws TVyrError "ファイル %s は開けません", with the path as given,
// when it cannot be read, also when it names a folder or anything else but a plain file;
// the error carries the system's errno where the system gave one (EISDIR for a folder, 0 for
// a pipe or a device).
std::string ReadProgramFile(const std::string& path);
// The bytes of a program file already open, as they stand, for a caller that looks at them
// before they become a text (ProgramTextFromBytes); throws as ReadProgramFile does, naming path.
std::string ReadProgramBytes(int fd, const std::string& path);

// Writes the text unchanged, replacing the file safely (see safe_file.h). Throws TVyrError
// "ファイル %s を作成できません" or "ストリームへの書き込みエラー"; the old file is then intact.
void WriteProgramFile(const std::string& path, std::string_view text);

}  // namespace vyr
