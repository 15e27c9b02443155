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
#include <tuple>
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

// Writes the bytes to a new file at the path, flushed, with the modification time `when`.
// Nothing is left of the file when that fails.
void WriteFlushed(const std::string& path, std::string_view bytes, std::time_t when) {
  // A leftover of a write that a crash cut short is this editor's own, so it is replaced.
  unlink(path.c_str());
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) throw CannotCreate(path);
  FillNewFile(fd, path, bytes, when);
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
    WriteFlushed(temporary, bytes, when);
    if (rename(temporary.c_str(), path.c_str()) != 0) {
      unlink(temporary.c_str());
      throw CannotCreate(path);
    }
    FlushFolder(folder);
    return path;
  }
  // The first write: the whole file is made under a name of its own, then linked to the first
  // free copy's name, which a link never takes from another file.
  const std::string first = RecoveryCopyName(when, name, 1);
  const std::string temporary = folder + "/." + first + "." + std::to_string(getpid()) + ".new";
  WriteFlushed(temporary, bytes, when);
  std::string taken;
  for (int number = 1; number <= kMostNumbers && taken.empty(); ++number) {
    const std::string candidate = folder + "/" + RecoveryCopyName(when, name, number);
    if (link(temporary.c_str(), candidate.c_str()) == 0) {
      taken = candidate;
    } else if (errno != EEXIST) {
      break;
    }
  }
  unlink(temporary.c_str());
  if (taken.empty()) throw CannotCreate(folder + "/" + first);
  FlushFolder(folder);
  PruneRecoveryCopies(folder, kRecoveryCopiesKept);
  return taken;
}

void PruneRecoveryCopies(const std::string& folder, std::size_t keep) {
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
  // Newest first; a copy of the same second with a higher number came later.
  std::sort(copies.begin(), copies.end(), [](const TCopy& a, const TCopy& b) {
    return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.name) >
           std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.name);
  });
  for (std::size_t i = keep; i < copies.size(); ++i) {
    if (copies[i].unmodified) unlinkat(dirfd(listing), copies[i].name.c_str(), 0);
  }
  closedir(listing);
}

}  // namespace vyr
