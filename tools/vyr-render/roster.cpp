// SPDX-License-Identifier: MIT
#include "roster.h"

#include <fcntl.h>
#include <utf8proc.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "class_paths.h"
#include "codec.h"
#include "file_descriptor.h"
#include "file_messages.h"
#include "files.h"
#include "types.h"
#include "utf8.h"

namespace vyr::render {
namespace {

// NFKC and case folding; a text utf8proc cannot take stays as it is.
std::string Folded(std::string_view utf8) {
  utf8proc_uint8_t* out = nullptr;
  const utf8proc_ssize_t length = utf8proc_map(
      reinterpret_cast<const utf8proc_uint8_t*>(utf8.data()), static_cast<utf8proc_ssize_t>(utf8.size()), &out,
      static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD));
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(out, &std::free);
  if (length < 0) return std::string(utf8);
  return std::string(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
}

// The length of the blank at text[pos], 0 for none. NFKC leaves U+3000 as U+0020, but the
// names are compared before folding too.
std::size_t BlankAt(std::string_view text, std::size_t pos) {
  if (text.substr(pos).starts_with(' ')) return 1;
  if (text.substr(pos).starts_with("\u3000")) return 3;
  return 0;
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    if (const std::size_t blank = BlankAt(text, pos)) {
      pos += blank;
    } else {
      out.push_back(text[pos++]);
    }
  }
  return out;
}

// Whether the folded name is the key with blanks anywhere, or begins with it followed by "_"
// or a blank.
bool Matches(std::string_view name, std::string_view key) {
  std::size_t pos = 0, k = 0;
  while (k < key.size()) {
    while (const std::size_t blank = BlankAt(name, pos)) pos += blank;
    if (pos >= name.size() || name[pos] != key[k]) return false;
    ++pos;
    ++k;
  }
  // The key ended on a character's last byte, as both are valid UTF-8.
  if (pos == name.size() || name[pos] == '_' || BlankAt(name, pos) != 0) return true;
  return false;
}

}  // namespace

std::string RosterKey(std::string_view utf8) { return WithoutBlanks(Folded(utf8)); }

TRoster TRoster::FromBytes(std::string_view bytes) {
  std::string text;
  if (utf8::IsValidUtf8(bytes)) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    text = bytes;
  } else {
    text = Cp932ToUtf8(bytes);
  }
  TRoster roster;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::string key = RosterKey(line);
    if (key.empty()) continue;
    roster.lines_.push_back(std::move(line));
    roster.keys_.push_back(std::move(key));
  }
  return roster;
}

TRoster TRoster::ReadFile(const std::string& path) {
  const TFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  try {
    if (!file.IsOpen()) throw TVyrError(path, errno);
    return FromBytes(ReadProgramBytes(file.Get(), path));
  } catch (const TVyrError& e) {
    const int code = e.SystemCode();
    throw TVyrError("cannot read the roster '" + DisplayPath(path) +
                    "': " + (code != 0 ? file_msg::SystemReason(code) : std::string("not a regular file")));
  }
}

std::vector<std::size_t> TRoster::Match(std::string_view name) const {
  const std::string folded = Folded(name);
  std::vector<std::size_t> best;
  std::size_t longest = 0;
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    if (keys_[k].size() < longest || !Matches(folded, keys_[k])) continue;
    if (keys_[k].size() > longest) best.clear();
    longest = keys_[k].size();
    best.push_back(k);
  }
  return best;
}

}  // namespace vyr::render
