// SPDX-License-Identifier: MIT
#include "font_memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vyr {
namespace {

constexpr std::string_view kFirstLine = "vyr picture face 1";
// More than any answer takes; a larger file is no answer of ours.
constexpr std::size_t kMostBytes = std::size_t{1} << 20;

// The name of the kept answer for a key, so that the answers of different settings (the
// tests' own configuration, another language) live side by side.
std::string FileNameOf(std::string_view key) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string name = "face-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name;
}

// The state of a place as one word: "-" for a missing one, else what a change to it, or
// its replacement by another file, would alter. Nothing when it cannot be looked at.
std::optional<std::string> StateOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "-";
    return std::nullopt;
  }
  // A link is followed too: fontconfig reads what it leads to.
  struct stat target = st;
  if (S_ISLNK(st.st_mode) && stat(path.c_str(), &target) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
    target = {};
  }
  std::string word;
  for (const struct stat* s : {&st, &target}) {
    for (const long long v : {static_cast<long long>(s->st_dev), static_cast<long long>(s->st_ino),
                              static_cast<long long>(s->st_mode), static_cast<long long>(s->st_size),
                              static_cast<long long>(s->st_mtim.tv_sec), static_cast<long long>(s->st_mtim.tv_nsec),
                              static_cast<long long>(s->st_ctim.tv_sec), static_cast<long long>(s->st_ctim.tv_nsec)}) {
      word += std::to_string(v);
      word += '.';
    }
  }
  return word;
}

// The newest change of a place, for the check that it predates the question.
std::time_t ChangedAt(const std::string& path) {
  struct stat st {};
  std::time_t newest = 0;
  if (lstat(path.c_str(), &st) == 0) newest = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec);
  if (stat(path.c_str(), &st) == 0) newest = std::max({newest, st.st_mtim.tv_sec, st.st_ctim.tv_sec});
  return newest;
}

bool Writable(std::string_view text) { return text.find_first_of("\n\t") == std::string_view::npos; }

std::optional<std::string> ReadSmallFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string bytes;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || bytes.size() + static_cast<std::size_t>(n) > kMostBytes) {
      close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return bytes;
}

bool MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string FontMemoryFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return std::string(cache) + "/vyr";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/vyr";
  return {};
}

std::optional<TFontFile> RecalledFontFile(const std::string& folder, std::string_view key) {
  if (folder.empty()) return std::nullopt;
  const std::optional<std::string> text = ReadSmallFile(folder + "/" + FileNameOf(key));
  if (!text) return std::nullopt;
  std::string_view rest = *text;
  auto nextLine = [&rest]() -> std::optional<std::string_view> {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    return line;
  };
  // Two words a line after the first: a word and a name, apart by a tab.
  auto split = [](std::string_view line, std::string_view& word, std::string_view& name) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    word = line.substr(0, tab);
    name = line.substr(tab + 1);
    return true;
  };

  std::string_view word, name;
  if (nextLine() != kFirstLine) return std::nullopt;
  const std::optional<std::string_view> keyLine = nextLine();
  if (!keyLine || !split(*keyLine, word, name) || word != "key" || name != key) return std::nullopt;
  const std::optional<std::string_view> faceLine = nextLine();
  if (!faceLine || !split(*faceLine, word, name) || name.empty()) return std::nullopt;
  TFontFile file{std::string(name), 0};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), file.index);
  if (error != std::errc() || end != word.data() + word.size() || file.index < 0) return std::nullopt;
  for (;;) {
    const std::optional<std::string_view> line = nextLine();
    if (!line) return std::nullopt;  // cut short: the last line is missing
    if (*line == "end") break;
    if (!split(*line, word, name)) return std::nullopt;
    const std::optional<std::string> state = StateOf(std::string(name));
    if (!state || *state != word) return std::nullopt;
  }
  if (!rest.empty()) return std::nullopt;
  return file;
}

void RememberFontFile(const std::string& folder, std::string_view key, const TFontFile& file,
                      std::span<const std::string> watched, std::time_t askedAt) {
  if (folder.empty() || !Writable(key) || !Writable(file.path) || file.path.empty()) return;
  std::string text(kFirstLine);
  text.append("\nkey\t").append(key);
  text.append("\n").append(std::to_string(file.index)).append("\t").append(file.path).append("\n");
  for (const std::string& path : watched) {
    if (!Writable(path) || path.empty()) return;
    const std::optional<std::string> state = StateOf(path);
    if (!state || ChangedAt(path) >= askedAt - 1) return;
    text.append(*state).append("\t").append(path).append("\n");
  }
  text.append("end\n");

  if (!MakeFolders(folder)) return;
  std::string temporary = folder + "/.face-XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return;
  bool written = true;
  for (std::size_t put = 0; written && put < text.size();) {
    const ssize_t n = write(fd, text.data() + put, text.size() - put);
    if (n < 0 && errno == EINTR) continue;
    written = n > 0;
    if (written) put += static_cast<std::size_t>(n);
  }
  // A reader sees the old answer or the new one whole, never a part.
  if (close(fd) != 0 || !written || rename(temporary.c_str(), (folder + "/" + FileNameOf(key)).c_str()) != 0) {
    unlink(temporary.c_str());
  }
}

}  // namespace vyr
