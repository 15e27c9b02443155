// SPDX-License-Identifier: MIT
// Program files: code page 932 text, lines ended by "\r\n".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyr {

// The text a program file's bytes give: everything before the first zero byte, with each
// "\r\n", lone "\r" and lone "\n" turned into "\r\n". A double-byte character is taken
// whole, so its second byte is never read as a line end; every other byte, valid code
// page 932 or not, is kept as it stands.
std::string ProgramTextFromBytes(std::string_view bytes);

// The most characters the editor's list holds, and the most one line of it holds, counted as
// the list counts them: one for each character and for each line end, and one more for each
// character kept in a code other than its preferred one (see codec.h). Far above any program
// a learner writes, and low enough that opening, typing and running stay quick. The class mode
// refuses a program the editor would refuse.
inline constexpr std::size_t kProgramCharacterLimit = 16 * 1024 * 1024;
inline constexpr std::size_t kProgramLineLimit = 64 * 1024;
// No character takes more than two bytes, so bytes beyond this many before the first zero
// byte make a text larger than the list holds: a reader may stop there.
inline constexpr std::size_t kProgramByteBound = 2 * kProgramCharacterLimit + 2;

// Whether the text the bytes give (see ProgramTextFromBytes; a text it gave is the same) fits
// the editor's list: at most kProgramCharacterLimit characters, and no line longer than
// kProgramLineLimit.
bool FitsTheEditor(std::string_view bytes);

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
