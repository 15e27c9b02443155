// SPDX-License-Identifier: MIT
#include "recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "file_descriptor.h"
#include "file_messages.h"
#include "folders.h"
#include "names.h"
#include "types.h"

namespace vyr {
namespace {

constexpr std::size_t kStampLength = 15;  // "YYYYMMDD-HHMMSS"
constexpr std::string_view kExtension = ".vyr";
// Tried before a copy is given up: far more copies than one second ever makes.
constexpr int kMostNumbers = 10000;
// Seconds within which a snapshot's new file may still be on its way to being locked.
constexpr std::time_t kNewFileSettled = 10;

TVyrError CannotCreate(const std::string& path) { return TVyrError(file_msg::CannotCreate(path)); }

std::string Stamp(std::time_t when) { return LocalTimeText(when, "%Y%m%d-%H%M%S"); }

bool IsAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] != '\0') return home;
  const passwd* user = getpwuid(getuid());
  return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
}

// Whether the name has the form RecoveryCopyName gives: "YYYYMMDD-HHMMSS-" then ".vyr".
bool IsCopyName(std::string_view name) {
  if (name.size() < kStampLength + 1 + kExtension.size() || !name.ends_with(kExtension)) return false;
  for (std::size_t i = 0; i < kStampLength; ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (i == 8 ? name[i] != '-' : !digit) return false;
  }
  return name[kStampLength] == '-';
}

// A copy's name without its number, and the number: "-N" before ".vyr" for N from 2, as
// RecoveryCopyName gives it; 1 where there is none.
std::pair<std::string_view, long> StemAndNumber(std::string_view name) {
  name.remove_suffix(kExtension.size());
  const std::size_t dash = name.rfind('-');
  const std::string_view digits = name.substr(dash + 1);
  // The stamp's own dash is no number's, and neither is "-0…" nor one too long to be made.
  if (dash <= kStampLength || digits.empty() || digits.size() > 9 || digits[0] == '0' ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return {name, 1};
  }
  const long number = std::stol(std::string(digits));
  if (number < 2) return {name, 1};
  return {name.substr(0, dash), number};
}

// The hidden new file of a snapshot being written (see WriteRecoverySnapshot): "." then a
// copy's name, then ".PID" for a first write, then ".new".
bool IsSnapshotNewName(std::string_view name) {
  constexpr std::string_view kNew = ".new";
  if (!name.starts_with('.') || !name.ends_with(kNew)) return false;
  name = name.substr(1, name.size() - 1 - kNew.size());
  if (IsCopyName(name)) return true;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
  const std::string_view pid = name.substr(dot + 1);
  return std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         IsCopyName(name.substr(0, dot));
}

// A copy not modified since it was written still carries the time its name gives, to the
// whole second, as KeepRecoveryCopy set it; any later write sets the time of that write.
bool Unmodified(std::string_view name, const struct stat& info) {
  return info.st_mtim.tv_nsec == 0 && Stamp(info.st_mtim.tv_sec) == name.substr(0, kStampLength);
}

// Writes the bytes into the file just made, flushes them and gives the file the time, which
// the pruning reads as the copy's age; nothing is left of the file when that fails.
void FillNewFile(int fd, const std::string& path, std::string_view bytes, std::time_t when) {
  TFileDescriptor file(fd);
  const timespec times[2] = {{when, 0}, {when, 0}};
  if (!WriteAll(file.Get(), bytes) || fsync(file.Get()) != 0 || futimens(file.Get(), times) != 0 || !file.Close()) {
    unlink(path.c_str());
    throw TVyrError(std::string(file_msg::kWriteError));
  }
}

// A lock on the whole of an open file, of that open file alone (not of the process), so that
// two threads of one editor, as two editors, see each other's.
bool LockWhole(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// Writes the bytes to a new file at the path, flushed, with the modification time `when`, and
// then has `place` give it its name, all while the file is locked: the pruning never takes a
// file that is being written for one that a crash left (see RemoveSnapshotLeftovers). Nothing
// is left of the file when the write fails.
void WriteFlushed(const std::string& path, std::string_view bytes, std::time_t when,
                  const std::function<void()>& place) {
  // A leftover of a write that a crash cut short is this editor's own, so it is replaced.
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw CannotCreate(path);
  // A system that has no such locks writes all the same; its leftovers are then left alone.
  LockWhole(fd, F_WRLCK);
  // The lock lasts while a descriptor of the open file does: this one, past the close that
  // reports the write's last errors.
  const TFileDescriptor held(fcntl(fd, F_DUPFD_CLOEXEC, 0));
  FillNewFile(fd, path, bytes, when);
  place();
}

// Makes a rename or a new link in the folder last through a power cut.
void FlushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  TFileDescriptor directory(fd);
  fsync(directory.Get());
}

}  // namespace

std::string RecoveryFolder() {
  const char* state = getenv("XDG_STATE_HOME");
  if (IsAbsolute(state)) return std::string(state) + "/vyr/recovered";
  const std::string home = HomeFolder();
  if (home.empty()) return "";
  return home + "/.local/state/vyr/recovered";
}

std::string RecoveryCopyName(std::time_t when, std::string_view name, int number) {
  const std::string suffix = (number > 1 ? "-" + std::to_string(number) : std::string()) + std::string(kExtension);
  const std::size_t room = NAME_MAX - kStampLength - 1 - suffix.size();
  if (name.size() > room) {
    std::size_t cut = room;
    // A byte 10xxxxxx continues a character of UTF-8, which the cut must not split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name = name.substr(0, cut);
  }
  return Stamp(when) + "-" + std::string(name) + suffix;
}

std::string KeepRecoveryCopy(const std::string& folder, std::string_view name, std::string_view bytes,
                             std::time_t when) {
  if (folder.empty() || MakeFolderPath(folder, 0700) != 0) throw CannotCreate(folder);
  std::string path;
  int fd = -1;
  for (int number = 1; number <= kMostNumbers && fd < 0; ++number) {
    path = folder + "/" + RecoveryCopyName(when, name, number);
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) throw CannotCreate(path);
  }
  if (fd < 0) throw CannotCreate(path);
  FillNewFile(fd, path, bytes, when);
  PruneRecoveryCopies(folder, kRecoveryCopiesKept);
  return path;
}

std::string WriteRecoverySnapshot(const std::string& folder, const std::string& path, std::string_view name,
                                  std::string_view bytes, std::time_t when) {
  if (folder.empty() || MakeFolderPath(folder, 0700) != 0) throw CannotCreate(folder);
  if (!path.empty()) {
    // Hidden and not named as a copy, so that neither a learner nor the pruning takes it
    // for one; named after the snapshot, which no other editor writes.
    const std::size_t slash = path.rfind('/');
    const std::string temporary = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".new";
    WriteFlushed(temporary, bytes, when, [&] {
      if (rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        throw CannotCreate(path);
      }
    });
    FlushFolder(folder);
    return path;
  }
  // The first write: the whole file is made under a name of its own, then linked to the first
  // free copy's name, which a link never takes from another file.
  const std::string first = RecoveryCopyName(when, name, 1);
  const std::string temporary = folder + "/." + first + "." + std::to_string(getpid()) + ".new";
  std::string taken;
  WriteFlushed(temporary, bytes, when, [&] {
    for (int number = 1; number <= kMostNumbers && taken.empty(); ++number) {
      const std::string candidate = folder + "/" + RecoveryCopyName(when, name, number);
      if (link(temporary.c_str(), candidate.c_str()) == 0) {
        taken = candidate;
      } else if (errno != EEXIST) {
        break;
      }
    }
    unlink(temporary.c_str());
  });
  if (taken.empty()) throw CannotCreate(folder + "/" + first);
  FlushFolder(folder);
  PruneRecoveryCopies(folder, kRecoveryCopiesKept);
  return taken;
}

void RemoveSnapshotLeftovers(const std::string& folder) {
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(listing)) {
    if (!IsSnapshotNewName(entry->d_name)) continue;
    const int fd = openat(dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    const TFileDescriptor file(fd);
    struct stat info {};
    // The writer locks its file a moment after making it: one made just now may be in that
    // moment. Any other that is unlocked is no longer written by anyone.
    if (fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    const std::time_t age = now - info.st_mtime;
    if ((age > -kNewFileSettled && age < kNewFileSettled) || !LockWhole(file.Get(), F_RDLCK)) continue;
    unlinkat(dirfd(listing), entry->d_name, 0);
  }
  closedir(listing);
}

void PruneRecoveryCopies(const std::string& folder, std::size_t keep) {
  RemoveSnapshotLeftovers(folder);
  DIR* listing = opendir(folder.c_str());
  if (listing == nullptr) return;
  struct TCopy {
    timespec modified;
    std::string name;
    bool unmodified;
  };
  std::vector<TCopy> copies;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    struct stat info {};
    if (!IsCopyName(name) || fstatat(dirfd(listing), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    copies.push_back({info.st_mtim, name, Unmodified(name, info)});
  }
  // Newest first; a copy of the same second with a higher number came later, -10 after -9.
  std::sort(copies.begin(), copies.end(), [](const TCopy& a, const TCopy& b) {
    const auto [aStem, aNumber] = StemAndNumber(a.name);
    const auto [bStem, bNumber] = StemAndNumber(b.name);
    return std::tie(a.modified.tv_sec, a.modified.tv_nsec, aStem, aNumber, a.name) >
           std::tie(b.modified.tv_sec, b.modified.tv_nsec, bStem, bNumber, b.name);
  });
  for (std::size_t i = keep; i < copies.size(); ++i) {
    if (copies[i].unmodified) unlinkat(dirfd(listing), copies[i].name.c_str(), 0);
  }
  closedir(listing);
}

}  // namespace vyr
