#include "safe_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "file_descriptor.h"
#include "file_messages.h"
#include "types.h"

namespace vyr {
namespace {

// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

TVyrError CannotCreate(const std::string& path) { return TVyrError(file_msg::CannotCreate(path)); }

TVyrError WriteFailed() { return TVyrError(std::string(file_msg::kWriteError)); }

// The folder part of a path with its final "/", or nothing for a bare name.
std::string FolderPrefix(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name of the file that is to be replaced: a symbolic link is followed to its target,
// and so on along a chain, a relative target being taken from the link's folder. The
// target need not exist yet. Nothing when the chain does not end or a link cannot be read.
std::optional<std::string> FollowLinks(std::string path) {
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t length = readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return std::nullopt;
    const std::string next(target, static_cast<std::size_t>(length));
    path = next.front() == '/' ? next : FolderPrefix(path) + next;
  }
  return std::nullopt;
}

mode_t CurrentUmask() {
  // The system shows the mask without changing it. Reading it by setting it and setting it
  // back is a race as soon as two threads save at once: one may read the other's 0 and
  // leave it in place, so that every later file is made writable by all.
  if (FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status) != nullptr) {
      found = std::sscanf(line, "Umask: %o", &mask) == 1;
    }
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  // Without /proc the mask is read the old way, one thread at a time.
  static std::mutex mutex;
  const std::lock_guard lock(mutex);
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Removes the temporary file unless the save got as far as renaming it into place.
class TTemporaryFile {
 public:
  explicit TTemporaryFile(std::string name) : name_(std::move(name)) {}
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;
  ~TTemporaryFile() {
    if (!kept_) unlink(name_.c_str());
  }
  const std::string& Name() const { return name_; }
  void Keep() { kept_ = true; }

 private:
  std::string name_;
  bool kept_ = false;
};

// Gives the new file the old one's group, which may differ from this user's own (a folder
// that hands its group on). A member of that group may give it; where the system does not
// allow it the new file keeps the user's group, with the old permission bits, which is no
// reason to refuse the save.
void KeepGroup(int fd, const struct stat& old) {
  [[maybe_unused]] const int groupKept = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing would otherwise be retried for ever.
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// Whether the system lets this process, with its effective rights, do what the mode asks.
bool Allowed(const std::string& path, int mode) { return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

// Cuts the existing file and writes the bytes into it, for a file that a rename would harm
// or that could not be renamed over. The bytes are all in memory before the file is cut, so
// only a failing write (a full disk) can leave it short, holding what was written.
void WriteInPlace(const std::string& path, const std::string& target, std::span<const std::uint8_t> bytes) {
  TFileDescriptor file(open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat info {};
  if (!file.IsOpen() || fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) throw CannotCreate(path);
  if (ftruncate(file.Get(), 0) != 0) throw WriteFailed();
  if (!WriteAll(file.Get(), bytes) || fsync(file.Get()) != 0 || !file.Close()) throw WriteFailed();
}

}  // namespace

void ReplaceFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
  // A name that ends in "/" can only be a folder.
  if (path.empty() || path.back() == '/') throw CannotCreate(path);
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) throw CannotCreate(path);
  const std::string folder = FolderPrefix(*target);
  const std::string folderName = folder.empty() ? std::string(".") : folder;

  mode_t mode = 0;
  struct stat old {};
  const bool existed = stat(target->c_str(), &old) == 0;
  if (existed) {
    // A folder, a device or a pipe is never replaced by a plain file.
    if (!S_ISREG(old.st_mode)) throw CannotCreate(path);
    // The superuser may write anything, but a file without any write permission has been
    // made read-only on purpose and is kept as it is.
    if ((old.st_mode & 0222) == 0 || !Allowed(*target, W_OK)) throw CannotCreate(path);
    // A rename keeps the file what it was only where this user may rename in its folder,
    // no other name shares the file, and the new file can have the old one's owner. Any
    // other file is written in place, as a plain save would write it.
    if (!Allowed(folderName, W_OK | X_OK) || old.st_nlink != 1 || old.st_uid != geteuid()) {
      WriteInPlace(path, *target, bytes);
      return;
    }
    // The set-id bits are dropped, as the system drops them when a file is written to.
    mode = old.st_mode & 0777;
  } else if (errno == ENOENT) {
    mode = 0666 & ~CurrentUmask();
  } else {
    throw CannotCreate(path);
  }

  // In the target's own folder, so that the rename cannot cross file systems; a short
  // name of its own, so that a target name near the length limit still fits.
  std::string name = folder + ".vyr-save-XXXXXX";
  TFileDescriptor file(mkostemp(name.data(), O_CLOEXEC));
  if (!file.IsOpen()) {
    // The rights allowed it, yet the folder takes no new name (a security module, an
    // attribute of the folder): the existing file may still be written as it stands.
    if (existed && (errno == EACCES || errno == EPERM)) {
      WriteInPlace(path, *target, bytes);
      return;
    }
    throw CannotCreate(path);
  }
  TTemporaryFile temporary(std::move(name));

  if (existed) KeepGroup(file.Get(), old);
  if (fchmod(file.Get(), mode) != 0) throw CannotCreate(path);
  if (!WriteAll(file.Get(), bytes) || fsync(file.Get()) != 0 || !file.Close()) throw WriteFailed();
  if (rename(temporary.Name().c_str(), target->c_str()) != 0) {
    if (errno == ENOSPC || errno == EDQUOT) throw WriteFailed();
    throw CannotCreate(path);
  }
  temporary.Keep();

  // Flushing the folder makes the new name last through a crash. The new file is in place
  // by now, so a folder that cannot be flushed does not fail the save.
  const TFileDescriptor directory(open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.IsOpen()) fsync(directory.Get());
}

}  // namespace vyr
