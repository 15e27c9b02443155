// SPDX-License-Identifier: MIT
#include "class_paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include "archive_reader.h"
#include "codec.h"
#include "types.h"
#include "utf8.h"

namespace vyr::render {
namespace {

namespace fs = std::filesystem;

TFoundEntry Found(const std::string& path, TEntryKind kind, int code = 0) {
  TFoundEntry f;
  f.path = path;
  f.kind = kind;
  f.code = code;
  return f;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string JoinPath(const std::string& folder, const std::string& name) {
  return !folder.empty() && folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Adds the entries under the folder, in natural order, each as the folder's path joined
// with its names.
void Walk(const std::string& folder, std::vector<TFoundEntry>& found) {
  // When the folder cannot be opened, it is recorded once as ekUnreadableFolder with the errno,
  // and the walk goes on with the caller's remaining names.
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) {
    found.push_back(Found(folder, TEntryKind::ekUnreadableFolder, errno));
    return;
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error, so errno is cleared before each call and
  // only a non-zero errno after the loop tells a failed read.
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
    errno = 0;
  }
  // errno is saved before closedir, which could overwrite it.
  const int readErrno = errno;
  closedir(dir);
  // If the read fails part-way, the names already read are dropped too: the folder is reported as
  // unreadable and nothing under it is added.
  if (readErrno != 0) {
    found.push_back(Found(folder, TEntryKind::ekUnreadableFolder, readErrno));
    return;
  }
  // The names are sorted before any recursion, so a subfolder's entries arrive at its name's place
  // among the files.
  std::sort(names.begin(), names.end(), NaturalLess);
  for (const std::string& name : names) {
    const std::string path = JoinPath(folder, name);
    struct stat info {};
    // lstat looks at a link itself rather than its target, so a link to a folder is never taken
    // for a real folder on the next line; only real folders are walked.
    if (lstat(path.c_str(), &info) != 0) continue;  // gone since it was listed
    if (S_ISDIR(info.st_mode)) {
      Walk(path, found);
      continue;
    }
    // A link to a folder is not followed, whatever its name; a link to anything else, even
    // to nothing, is a program when its name is one's, which is then run or reported.
    struct stat target {};
    // stat follows the link; a dangling link fails here and falls through to the name checks. A
    // file that is neither a program nor misnamed adds nothing.
    if (S_ISLNK(info.st_mode) && stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      found.push_back(Found(path, TEntryKind::ekLinkedFolder));
    } else if (HasProgramExtension(name)) {
      found.push_back(Found(path, TEntryKind::ekProgram));
    } else if (IsMisnamedProgram(name)) {
      found.push_back(Found(path, TEntryKind::ekMisnamed));
    }
  }
}
// The absolute path without "." and ".." components and without a final "/".
fs::path Normal(const std::string& path) {
  // This is purely lexical, so links in the path are not resolved; "a/./b/../c/" becomes
  // "<cwd>/a/c/" and then loses its empty final component. The has_relative_path test keeps the
  // root "/" intact.
  fs::path p = fs::absolute(fs::path(path)).lexically_normal();
  if (p.has_relative_path() && p.filename().empty()) p = p.parent_path();
  return p;
}

}  // namespace

// This returns -1, 0 or 1. For example, "learner2" against "learner10" matches through "learner",
// then compares the digit runs "2" and "10": one significant digit against two, so the result is
// -1.
int NaturalCompare(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Two runs of digits: by value, that is by the number of digits after the leading
      // zeros, then digit by digit.
      std::size_t ie = i, je = j;
      while (ie < a.size() && IsDigit(a[ie])) ++ie;
      while (je < b.size() && IsDigit(b[je])) ++je;
      // Leading zeros are skipped, but at least one digit is kept, so "000" compares as "0".
      std::size_t is = i, js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      // With leading zeros gone, fewer digits means a smaller number, and runs of equal length
      // compare numerically by plain string comparison.
      if (ie - is != je - js) return ie - is < je - js ? -1 : 1;
      if (const int c = a.substr(is, ie - is).compare(b.substr(js, je - js)); c != 0) return c < 0 ? -1 : 1;
      i = ie;
      j = je;
      continue;
    }
    // Bytes are compared as unsigned, so bytes from 0x80 upwards, such as those of non-ASCII
    // names, sort after ASCII.
    const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  // When one name is a prefix of the other in this order ("a" against "a1"), the shorter one comes
  // first.
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  // Equal as numbers ("a01" and "a1"): the plain byte order decides.
  const int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool HasProgramExtension(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view ext = name.substr(name.size() - 4);
  // OR-ing with 0x20 folds ASCII capitals to lower case, so ".VYR" and ".Vyr" match as well.
  return ext[0] == '.' && (ext[1] | 0x20) == 'v' && (ext[2] | 0x20) == 'y' && (ext[3] | 0x20) == 'r';
}

bool IsMisnamedProgram(std::string_view name) {
  for (std::size_t at = name.find('.'); at != std::string_view::npos; at = name.find('.', at + 1)) {
    // Every '.' is tried as the start of ".vyr". A name with nothing after ".vyr" is a plain
    // program, not a misnamed one. For example, "a.vyr.txt" has the dot at 1 and the rest ".txt".
    if (at + 4 >= name.size() || !HasProgramExtension(name.substr(0, at + 4))) continue;
    std::string_view rest = name.substr(at + 4);
    if (rest == "~") return true;
    // The rest must be '.' plus 1 to 5 ASCII letters or digits, so it is 2 to 6 bytes long.
    if (rest.front() == '.' && rest.size() >= 2 && rest.size() <= 6 &&
        std::all_of(rest.begin() + 1, rest.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
      return true;
    }
    // The rest is non-empty here, so blanks stays true only when the whole rest is made of the
    // three blank forms. A single stray byte ends the loop with false, and the next '.' is tried.
    bool blanks = true;
    while (blanks && !rest.empty()) {
      if (rest.starts_with(" ")) {
        rest.remove_prefix(1);
      } else if (rest.starts_with("\u3000")) {
        rest.remove_prefix(3);
      } else if (rest.starts_with("\x81\x40")) {  // U+3000 in code page 932
        rest.remove_prefix(2);
      } else {
        blanks = false;
      }
    }
    if (blanks) return true;
  }
  return false;
}

// stat follows links, so an argument that is a link to a folder is walked, unlike links met inside
// Walk. The folder test comes first, so a folder with an archive's name is walked. A path that
// does not exist becomes a program, to be reported when it is run.
std::vector<TFoundEntry> FindPrograms(const std::vector<std::string>& arguments) {
  std::vector<TFoundEntry> found;
  for (const std::string& argument : arguments) {
    struct stat info {};
    const bool exists = stat(argument.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
      Walk(argument, found);
    } else if (IsArchiveName(argument) && exists) {
      ReadArchiveFile(argument, ArchiveFolder(argument), found);
    } else {
      found.push_back(Found(argument, TEntryKind::ekProgram));
    }
  }
  return found;
}

void SortLikeFolders(std::vector<TFoundEntry>& entries) {
  // Paths are split at '/' and compared one component at a time with NaturalCompare. A leading "/"
  // gives both paths an empty first component.
  const auto less = [](const TFoundEntry& a, const TFoundEntry& b) {
    const std::string_view x = a.path, y = b.path;
    std::size_t i = 0, j = 0;
    for (;;) {
      const std::size_t ie = std::min(x.find('/', i), x.size()), je = std::min(y.find('/', j), y.size());
      if (const int c = NaturalCompare(x.substr(i, ie - i), y.substr(j, je - j)); c != 0) return c < 0;
      // The same name so far: a file ends where a folder goes on, and the folder's entries
      // come in its place among the files, as a walk gives them.
      if (ie == x.size() || je == y.size()) return ie == x.size() && je != y.size();
      i = ie + 1;
      j = je + 1;
    }
  };
  std::stable_sort(entries.begin(), entries.end(), less);
}

// The first program's parent components are kept, then cut to the prefix shared with each later
// one. For example, "/c/a/x.vyr" and "/c/b/y.vyr" give "/", "c" and so "/c". With no programs, the
// result is an empty string.
std::string CommonFolder(const std::vector<std::string>& programs) {
  std::vector<fs::path> common;
  for (std::size_t k = 0; k < programs.size(); ++k) {
    const fs::path parent = Normal(programs[k]).parent_path();
    std::vector<fs::path> folder(parent.begin(), parent.end());
    if (k == 0) {
      common = std::move(folder);
      continue;
    }
    std::size_t n = 0;
    while (n < common.size() && n < folder.size() && common[n] == folder[n]) ++n;
    common.resize(n);
  }
  fs::path base;
  for (const fs::path& part : common) base /= part;
  return base.string();
}

// A UTF-8 name is copied byte for byte. Otherwise each code page 932 character is decoded, and a
// value in the kRawByteBase range marks bytes that did not decode, so each consumed byte is
// written as %XX. '%' is escaped in both cases, so a literal "%41" in a name cannot meet an
// escaped byte.
std::string PictureComponent(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const bool utf8 = utf8::IsValidUtf8(bytes);
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (bytes[pos] == '%') {
      out.append("%25");
      ++pos;
      continue;
    }
    if (utf8) {
      out.push_back(bytes[pos++]);
      continue;
    }
    const std::size_t start = pos;
    const char32_t c = DecodeCp932Char(bytes, pos);
    if (c >= kRawByteBase && c < kRawByteBase + 0x100) {
      for (std::size_t k = start; k < pos; ++k) {
        const auto b = static_cast<unsigned char>(bytes[k]);
        out.append({'%', kHex[b >> 4], kHex[b & 15]});
      }
    } else {
      utf8::AppendUtf8(out, c);
    }
  }
  return out;
}

// The picture must end in extension, which is cut by length alone; for example, "a/b.png" gives
// "a/b.card.png".
std::string CardPictureName(std::string_view picture, std::string_view extension) {
  std::string name(picture.substr(0, picture.size() - extension.size()));
  return name.append(".card.png");
}

bool LooksSavedAsUtf8(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return true;
  // Without a byte-order mark, at least one byte of 0x80 or above is needed, since pure ASCII is
  // valid in both encodings.
  return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) &&
         utf8::IsValidUtf8(bytes);
}

std::string EscapeControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    // The backslash is doubled so that an escape this function writes cannot be confused with a
    // literal "\n" typed in a name.
    if (ch == '\\') {
      out.append("\\\\");
    } else if (ch == '\n') {
      out.append("\\n");
    } else if (ch == '\t') {
      out.append("\\t");
    } else if (ch == '\r') {
      out.append("\\r");
    } else if (b < 0x20 || b == 0x7f) {
      out.append({'\\', 'x', kHex[b >> 4], kHex[b & 15]});
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

std::vector<std::string> PictureNames(const std::vector<std::string>& programs, std::string_view extension) {
  const fs::path base = CommonFolder(programs);
  std::vector<std::string> names;
  names.reserve(programs.size());
  std::unordered_map<std::string, std::size_t> owner;
  // owner maps each picture and card picture name to the first program that claimed it. A second
  // claim throws, naming both programs; for example, "x.vyr" and "x" both give "x.png".
  auto claim = [&](const std::string& name, std::size_t k) {
    const auto [it, added] = owner.emplace(name, k);
    if (!added) {
      throw TVyrError("'" + DisplayPath(programs[it->second]) + "' and '" + DisplayPath(programs[k]) +
                      "' would both give the picture '" + DisplayPath(name) + "'");
    }
  };
  for (std::size_t k = 0; k < programs.size(); ++k) {
    // Normalising first means that two spellings of one file give the same name and are caught by
    // claim.
    const std::string relative = Normal(programs[k]).lexically_relative(base).string();
    std::string name;
    for (std::size_t start = 0;;) {
      const std::size_t slash = relative.find('/', start);
      std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
      // Only the last component loses ".vyr"; folder names keep theirs, and the extension is
      // appended either way.
      if (slash == std::string::npos && HasProgramExtension(part)) part.resize(part.size() - 4);
      name.append(PictureComponent(part));
      if (slash == std::string::npos) break;
      name.push_back('/');
      start = slash + 1;
    }
    name.append(extension);
    claim(name, k);
    // A card name can clash with a picture: "x.card.vyr" gives "x.card.png", which is also the
    // card picture of "x.vyr".
    claim(CardPictureName(name, extension), k);
    names.push_back(std::move(name));
  }
  // A picture's folders must not be pictures themselves.
  for (std::size_t k = 0; k < names.size(); ++k) {
    // Each prefix ending before a '/' is looked up among every claimed name. For example, the
    // picture "x.png/y.png" of "x.png/y.vyr" needs a folder "x.png", which is the picture of
    // "x.vyr".
    for (std::size_t slash = names[k].find('/'); slash != std::string::npos; slash = names[k].find('/', slash + 1)) {
      if (const auto it = owner.find(names[k].substr(0, slash)); it != owner.end()) {
        throw TVyrError("the picture '" + DisplayPath(names[it->second]) + "' of '" +
                        DisplayPath(programs[it->second]) + "' would have to be a folder for the picture of '" +
                        DisplayPath(programs[k]) + "'");
      }
    }
  }
  return names;
}

std::string DisplayPath(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = bytes.find('/', start);
    const std::string_view part =
        bytes.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Each component is judged on its own, so a UTF-8 folder and a code page 932 file name in one
    // path both show.
    out.append(utf8::IsValidUtf8(part) ? std::string(part) : Cp932ToUtf8(part));
    if (slash == std::string_view::npos) break;
    out.push_back('/');
    start = slash + 1;
  }
  return out;
}

std::string PercentEncodePath(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // This works on raw bytes with no decoding; for example, "a b#1.png" becomes "a%20b%231.png".
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                       b == '.' || b == '_' || b == '~' || b == '/';
    if (plain) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

}  // namespace vyr::render
