#include "program_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <span>

#include "codec.h"
#include "file_descriptor.h"
#include "safe_file.h"
#include "types.h"

namespace vyr {
namespace {

VyrError CannotOpen(const std::string& path) {
  return VyrError("ファイル " + path + " は開けません");
}

}  // namespace

std::string ProgramTextFromBytes(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r' || b == '\n') {
      text += "\r\n";
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (IsLeadByte(b) && i + 1 < bytes.size() &&
               IsTrailByte(static_cast<unsigned char>(bytes[i + 1]))) {
      // "\r" and "\n" are no trail bytes, so a lead byte before a line end stays single.
      text += bytes[i];
      text += bytes[++i];
    } else {
      text += bytes[i];
    }
  }
  return text;
}

std::string ReadProgramFile(const std::string& path) {
  // O_NONBLOCK keeps the open of a named pipe from waiting for a writer; the pipe is then
  // refused with everything else that is not a plain file.
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (file.Get() < 0 || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    throw CannotOpen(path);
  }
  // The size is a hint only: the file may grow or shrink while it is read.
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t got = read(file.Get(), bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw CannotOpen(path);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  bytes.resize(filled);
  return ProgramTextFromBytes(bytes);
}

void WriteProgramFile(const std::string& path, std::string_view text) {
  ReplaceFileSafely(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace vyr
