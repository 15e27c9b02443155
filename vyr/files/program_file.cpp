// SPDX-License-Identifier: MIT
#include "program_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <span>

#include "codec.h"
#include "file_descriptor.h"
#include "file_messages.h"
#include "safe_file.h"
#include "types.h"

namespace vyr {
namespace {

TVyrError CannotOpen(const std::string& path, int systemCode) {
  return TVyrError(file_msg::CannotOpen(path), systemCode);
}

}  // namespace

std::string ProgramTextFromBytes(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  // "\r" and "\n" are never the second byte of a double-byte character, so every one of
  // them is a line end and the text between them is copied whole.
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = bytes.find_first_of("\r\n", start);
    text.append(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    text += "\r\n";
    start = end + 1;
    if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
  }
  return text;
}

bool FitsTheEditor(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::size_t characters = 0, line = 0;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[pos]);
    std::size_t width = 1;
    if (b == '\r' || b == '\n') {
      // A line end of any kind is one character, and none of its line's.
      pos += b == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1;
      line = 0;
      if (++characters > kProgramCharacterLimit) return false;
      continue;
    }
    if (b < 0x80) {
      ++pos;
    } else {
      char32_t mark = 0;
      DecodeCp932Char(bytes, pos, mark);
      if (mark != 0) width = 2;
    }
    characters += width;
    line += width;
    if (characters > kProgramCharacterLimit || line > kProgramLineLimit) return false;
  }
  return true;
}

std::string ReadProgramFile(const std::string& path) {
  // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the pipe is then
  // refused with everything else that is not a plain file.
  const TFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.IsOpen()) throw CannotOpen(path, errno);
  return ProgramTextFromBytes(ReadProgramBytes(file.Get(), path));
}

std::string ReadProgramBytes(int fd, const std::string& path) {
  struct stat info {};
  if (fstat(fd, &info) != 0) throw CannotOpen(path, errno);
  // A folder is what reading it would say; a pipe or a device has no system reason.
  if (S_ISDIR(info.st_mode)) throw CannotOpen(path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw CannotOpen(path, 0);
  // The size is a hint only: the file may grow or shrink while it is read.
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw CannotOpen(path, errno);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return bytes;
}

void WriteProgramFile(const std::string& path, std::string_view text) {
  ReplaceFileSafely(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vyr
