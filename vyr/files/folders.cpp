// SPDX-License-Identifier: MIT
#include "folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vyr {
namespace {

// Removes what the folder, open as fd, holds; gives the first errno or 0. The descriptor is
// the caller's.
int EmptyFolder(int fd) {
  // fdopendir takes over the descriptor it gets, so a duplicate is listed while fd stays the
  // caller's and serves unlinkat.
  const int listing = dup(fd);
  if (listing < 0) return errno;
  DIR* dir = fdopendir(listing);
  if (dir == nullptr) {
    const int code = errno;
    close(listing);
    return code;
  }
  int first = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Files and links go at once; a folder fails with EISDIR, or EPERM as POSIX allows, and is
    // emptied below.
    if (unlinkat(fd, name.c_str(), 0) == 0) continue;
    if (errno != EISDIR && errno != EPERM) {
      // ENOENT means the entry went meanwhile, which counts as done.
      if (errno != ENOENT && first == 0) first = errno;
      continue;
    }
    // O_NOFOLLOW keeps a link that took the folder's place from being entered.
    const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) {
      if (first == 0) first = errno;
      continue;
    }
    const int inner = EmptyFolder(child);
    close(child);
    if (inner != 0 && first == 0) first = inner;
    // Removal is tried even after a partial emptying; only the first errno is kept.
    if (unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && first == 0) first = errno;
  }
  closedir(dir);
  return first;
}

}  // namespace

int MakeFolderPath(const std::string& folder, mode_t mode) {
  // Searching from 1 keeps an absolute path's leading slash from giving an empty part: "/a/b"
  // tries "/a", then "/a/b".
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (!part.empty() && mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  // EEXIST may come from a file of that name, so stat checks for a folder.
  if (stat(folder.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int RemoveTree(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? 0 : errno;
  const int inner = EmptyFolder(fd);
  close(fd);
  if (rmdir(folder.c_str()) != 0 && errno != ENOENT) return inner != 0 ? inner : errno;
  return inner;
}

}  // namespace vyr
