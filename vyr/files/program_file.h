// Program files: code page 932 text, lines ended by "\r\n".
#pragma once

#include <string>
#include <string_view>

namespace vyr {

// The text a program file's bytes give: everything before the first zero byte, with each
// "\r\n", lone "\r" and lone "\n" turned into "\r\n". The second byte of a double-byte
// character is never read as a line end.
std::string ProgramTextFromBytes(std::string_view bytes);

// Reads a program file. Throws VyrError "ファイル %s は開けません" when it cannot be read.
std::string ReadProgramFile(const std::string& path);

// Writes the text unchanged, replacing the file safely. Throws VyrError
// "ファイル %s を作成できません" or "ストリームへの書き込みエラー"; the old file is then intact.
void WriteProgramFile(const std::string& path, std::string_view text);

}  // namespace vyr
