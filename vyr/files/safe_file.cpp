// SPDX-License-Identifier: MIT
#include "safe_file.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

// Gives the new file the old one's group, which may differ from this user's own (a folder
// that hands its group on). A member of that group may give it; where the system does not
// allow it the new file keeps the user's group, with the old permission bits, which is no
// reason to refuse the save.
void KeepGroup(int fd, const struct stat& old) {
  [[maybe_unused]] const int groupKept = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
}

// Whether the system lets this process, with its effective rights, do what the mode asks.
bool Allowed(const std::string& path, int mode) { return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0; }

// Opens the existing file and cuts it, for a file that a rename would harm or that could not
// be renamed over. Gives the descriptor, which the caller closes.
int OpenInPlace(const std::string& path, const std::string& target) {
  const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  struct stat info {};
  if (fd < 0) throw CannotCreate(path);
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    throw CannotCreate(path);
  }
  if (ftruncate(fd, 0) != 0) {
    close(fd);
    throw WriteFailed();
  }
  return fd;
}

// The new files of the saves under way, each in a slot of its own, so that a signal handler
// can read them without a lock and without the memory they lie in going away under it. A
// slot is free (0), being filled (1) or holding a name (2). Set up before the program
// starts, as zeros the loader maps, so that a run does not touch the slots' pages to start.
constexpr int kSaveSlots = 64;
struct TSaveSlot {
  std::atomic<int> state{0};
  char name[PATH_MAX] = {};
};
constinit TSaveSlot gSaveSlots[kSaveSlots];

// Gives the slot that now holds the name, or -1 when every slot is taken or the name does not
// fit; such a save is then only left out of the clean-up at a signal.
int RememberSave(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int k = 0; k < kSaveSlots; ++k) {
    int expected = 0;
    if (!gSaveSlots[k].state.compare_exchange_strong(expected, 1)) continue;
    std::memcpy(gSaveSlots[k].name, name.c_str(), name.size() + 1);
    gSaveSlots[k].state.store(2);
    return k;
  }
  return -1;
}

void ForgetSave(int& slot) {
  if (slot >= 0) gSaveSlots[slot].state.store(0);
  slot = -1;
}

// Pieces are gathered up to this size before they are written.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

TSafeFileWriter::TSafeFileWriter(const std::string& path) : path_(path) {
  // A name that ends in "/" can only be a folder.
  if (path.empty() || path.back() == '/') throw CannotCreate(path);
  const std::optional<std::string> target = FollowLinks(path);
  if (!target) throw CannotCreate(path);
  target_ = *target;
  folder_ = FolderPrefix(target_);
  const std::string folderName = folder_.empty() ? std::string(".") : folder_;

  mode_t mode = 0;
  struct stat old {};
  const bool existed = stat(target_.c_str(), &old) == 0;
  if (existed) {
    // A folder, a device or a pipe is never replaced by a plain file.
    if (!S_ISREG(old.st_mode)) throw CannotCreate(path);
    // The superuser may write anything, but a file without any write permission has been
    // made read-only on purpose and is kept as it is.
    if ((old.st_mode & 0222) == 0 || !Allowed(target_, W_OK)) throw CannotCreate(path);
    // A rename keeps the file what it was only where this user may rename in its folder,
    // no other name shares the file, and the new file can have the old one's owner. Any
    // other file is written in place, as a plain save would write it.
    if (!Allowed(folderName, W_OK | X_OK) || old.st_nlink != 1 || old.st_uid != geteuid()) {
      fd_ = OpenInPlace(path, target_);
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
  std::string name = folder_ + ".vyr-save-XXXXXX";
  fd_ = mkostemp(name.data(), O_CLOEXEC);
  if (fd_ < 0) {
    // The rights allowed it, yet the folder takes no new name (a security module, an
    // attribute of the folder): the existing file may still be written as it stands.
    if (existed && (errno == EACCES || errno == EPERM)) {
      fd_ = OpenInPlace(path, target_);
      return;
    }
    throw CannotCreate(path);
  }
  temporary_ = std::move(name);
  slot_ = RememberSave(temporary_);
  if (existed) KeepGroup(fd_, old);
  if (fchmod(fd_, mode) != 0) {
    close(fd_);
    fd_ = -1;
    unlink(temporary_.c_str());
    ForgetSave(slot_);
    throw CannotCreate(path);
  }
}

void RemoveUnfinishedSaves() {
  for (TSaveSlot& slot : gSaveSlots) {
    if (slot.state.load() == 2) unlink(slot.name);
  }
}

TSafeFileWriter::~TSafeFileWriter() {
  if (fd_ >= 0) close(fd_);
  // The new file goes unless the save got as far as renaming it into place.
  if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
  ForgetSave(slot_);
}

void TSafeFileWriter::Flush() {
  if (fd_ < 0) throw WriteFailed();
  const bool written = WriteAll(fd_, buffer_);
  buffer_.clear();
  if (!written) throw WriteFailed();
}

void TSafeFileWriter::Write(std::span<const std::uint8_t> bytes) {
  if (committed_ || fd_ < 0) throw WriteFailed();
  if (buffer_.size() + bytes.size() <= kBufferSize) {
    buffer_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return;
  }
  Flush();
  // A large piece goes straight to the file rather than through the buffer.
  if (bytes.size() >= kBufferSize) {
    const std::string_view piece(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!WriteAll(fd_, piece)) throw WriteFailed();
  } else {
    buffer_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
}

void TSafeFileWriter::Write(std::string_view text) {
  Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void TSafeFileWriter::Commit() {
  if (committed_) return;
  Flush();
  const int fd = fd_;
  fd_ = -1;
  const bool synced = fsync(fd) == 0;
  if (close(fd) != 0 || !synced) throw WriteFailed();
  if (temporary_.empty()) {
    committed_ = true;
    return;
  }
  if (rename(temporary_.c_str(), target_.c_str()) != 0) {
    if (errno == ENOSPC || errno == EDQUOT) throw WriteFailed();
    throw CannotCreate(path_);
  }
  committed_ = true;
  // Only now: a signal before the rename must still find the new file to remove.
  ForgetSave(slot_);

  // Flushing the folder makes the new name last through a crash. The new file is in place
  // by now, so a folder that cannot be flushed does not fail the save.
  const TFileDescriptor directory(
      open((folder_.empty() ? std::string(".") : folder_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.IsOpen()) fsync(directory.Get());
}

void ReplaceFileSafely(const std::string& path, std::span<const std::uint8_t> bytes) {
  TSafeFileWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}

}  // namespace vyr
