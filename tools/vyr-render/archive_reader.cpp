// SPDX-License-Identifier: MIT
#include "archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "codec.h"
#include "files.h"
#include "loaded_library.h"
#include "types.h"
#include "utf8.h"

namespace vyr::render {
namespace {

// The reasons of an archive's entries that are not run, as the report and the page give them.
constexpr std::string_view kAbsoluteReason = "名前が / で始まるので、読んでいません";
constexpr std::string_view kDriveReason = "名前にドライブ名があるので、読んでいません";
constexpr std::string_view kParentReason = "名前に .. があるので、読んでいません";
constexpr std::string_view kLinkReason = "アーカイブの中のリンクなので、たどっていません";
constexpr std::string_view kDeviceReason = "アーカイブの中の特殊なファイルなので、読んでいません";
constexpr std::string_view kNestedReason = "アーカイブの中のアーカイブなので、開いていません";
// Used with Detail() appended: this reason marks a program entry whose data failed to read, and
// the next marks a whole archive that could not be opened or walked on.
constexpr std::string_view kBrokenEntryReason = "アーカイブの中のファイルが壊れています";
constexpr std::string_view kBrokenArchiveReason = "アーカイブを読めません";

// libarchive and the many libraries it brings are loaded at the first archive only, so that
// a run without one starts as quickly as before.
struct TLibArchive {
  // Each pointer's type is taken from libarchive's own declaration, so a call through it is
  // checked as a direct call would be.
  decltype(&archive_read_new) readNew = nullptr;
  decltype(&archive_read_support_format_zip) supportZip = nullptr;
  decltype(&archive_read_support_format_tar) supportTar = nullptr;
  decltype(&archive_read_support_filter_gzip) supportGzip = nullptr;
  decltype(&archive_read_open_filename) openFilename = nullptr;
  decltype(&archive_read_open_memory) openMemory = nullptr;
  decltype(&archive_read_next_header) nextHeader = nullptr;
  decltype(&archive_read_data) readData = nullptr;
  decltype(&archive_read_data_skip) skipData = nullptr;
  decltype(&archive_read_free) readFree = nullptr;
  decltype(&archive_error_string) errorString = nullptr;
  decltype(&archive_entry_pathname) pathname = nullptr;
  decltype(&archive_entry_pathname_utf8) pathnameUtf8 = nullptr;
  decltype(&archive_entry_filetype) filetype = nullptr;
  decltype(&archive_entry_hardlink) hardlink = nullptr;
  decltype(&archive_entry_size) size = nullptr;
  decltype(&archive_entry_size_is_set) sizeIsSet = nullptr;
};

// Every TArchiveRead takes its functions from here; the first lambda words the refusal for a
// missing library apart from one that lacks a function, and the second looks up each member by its
// libarchive name.
const TLibArchive& LibArchive() {
  return LoadedLibraryTelling<TLibArchive>(
      "libarchive.so.13",
      [](bool missing) -> std::string {
        return missing ? "cannot read archives: libarchive.so.13 is missing (Debian's libarchive13 package)"
                       : "cannot read archives: libarchive.so.13 lacks a function it should have";
      },
      [](TLibArchive& lib, void* h, bool& all) {
        TakeFunction(h, "archive_read_new", lib.readNew, all);
        TakeFunction(h, "archive_read_support_format_zip", lib.supportZip, all);
        TakeFunction(h, "archive_read_support_format_tar", lib.supportTar, all);
        TakeFunction(h, "archive_read_support_filter_gzip", lib.supportGzip, all);
        TakeFunction(h, "archive_read_open_filename", lib.openFilename, all);
        TakeFunction(h, "archive_read_open_memory", lib.openMemory, all);
        TakeFunction(h, "archive_read_next_header", lib.nextHeader, all);
        TakeFunction(h, "archive_read_data", lib.readData, all);
        TakeFunction(h, "archive_read_data_skip", lib.skipData, all);
        TakeFunction(h, "archive_read_free", lib.readFree, all);
        TakeFunction(h, "archive_error_string", lib.errorString, all);
        TakeFunction(h, "archive_entry_pathname", lib.pathname, all);
        TakeFunction(h, "archive_entry_pathname_utf8", lib.pathnameUtf8, all);
        TakeFunction(h, "archive_entry_filetype", lib.filetype, all);
        TakeFunction(h, "archive_entry_hardlink", lib.hardlink, all);
        TakeFunction(h, "archive_entry_size", lib.size, all);
        TakeFunction(h, "archive_entry_size_is_set", lib.sizeIsSet, all);
      });
}

// Only the name's bytes are lowered, so end must already be lower case: "A.ZIP" matches ".zip" but
// never ".ZIP". An end longer than the name is no match.
bool EndsWithNoCase(std::string_view name, std::string_view end) {
  if (name.size() < end.size()) return false;
  const std::string_view tail = name.substr(name.size() - end.size());
  return std::equal(tail.begin(), tail.end(), end.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// All lower case, as EndsWithNoCase needs.
constexpr std::string_view kArchiveEnds[] = {".tar.gz", ".tgz", ".zip", ".tar"};

// DecodeCp932Char advances pos itself; any character that decodes into the 256 codes from
// kRawByteBase up makes the bytes invalid. The empty string passes.
bool ValidCp932(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const char32_t c = DecodeCp932Char(bytes, pos);
    if (c >= kRawByteBase && c < kRawByteBase + 0x100) return false;
  }
  return true;
}

// Why a name may not become a picture's, or nothing.
std::string_view UnsafeNameReason(std::string_view name) {
  // Checked on the name as given, before any tidying, so "//x" is refused as well as "/x".
  if (name.starts_with('/')) return kAbsoluteReason;
  // Any letter then a colon counts, with or without a slash after it: "C:x" and "c:/x" are both
  // refused.
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return kDriveReason;
  // Only a part that is exactly ".." is refused: "a/..b" passes, while "a/../b" and a trailing
  // "a/.." do not, since the part after the last slash is checked before returning.
  for (std::size_t start = 0;;) {
    const std::size_t slash = name.find('/', start);
    if (name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start) == "..") {
      return kParentReason;
    }
    if (slash == std::string_view::npos) return {};
    start = slash + 1;
  }
}

// The path's components without empty and "." ones.
std::string WithoutEmptyParts(std::string_view name) {
  std::string out;
  // Running while start <= size lets the part after the last slash be seen. "./a//b/" gives "a/b":
  // of the parts ".", "a", "", "b" and "", two survive. ".." needs no care, since names holding it
  // never come here.
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    const std::string_view part = name.substr(start, slash - start);
    if (!part.empty() && part != ".") {
      if (!out.empty()) out.push_back('/');
      out.append(part);
    }
    start = slash + 1;
  }
  return out;
}

// Entry names come from libarchive as the archive holds them, converted only where the archive
// says they are UTF-8; a UTF-8 locale for the reading thread keeps that conversion from
// failing on the characters a plain C locale lacks.
class TUtf8Names {
 public:
  // uselocale changes only the calling thread. If C.UTF-8 cannot be made, the thread keeps its
  // locale and the destructor does nothing.
  TUtf8Names() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (locale_ != static_cast<locale_t>(nullptr)) before_ = uselocale(locale_);
  }
  TUtf8Names(const TUtf8Names&) = delete;
  TUtf8Names& operator=(const TUtf8Names&) = delete;
  // The earlier locale is put back before this one is freed, since a locale in use must not be
  // freed.
  ~TUtf8Names() {
    if (locale_ == static_cast<locale_t>(nullptr)) return;
    uselocale(before_);
    freelocale(locale_);
  }

 private:
  locale_t locale_;
  locale_t before_ = static_cast<locale_t>(nullptr);
};

class TArchiveRead {
 public:
  // Keeps references to path, folder and found, which must outlive the reader. archive_'s
  // initialiser calls through lib_, which works because lib_ is declared first. Only zip and tar
  // are read, with gzip as the only filter.
  TArchiveRead(const std::string& path, const std::string& folder, std::vector<TFoundEntry>& found, std::uint64_t limit)
      : lib_(LibArchive()), path_(path), folder_(folder), found_(found), limit_(limit), archive_(lib_.readNew()) {
    if (archive_ == nullptr) throw TVyrError("out of memory");
    lib_.supportZip(archive_);
    lib_.supportTar(archive_);
    lib_.supportGzip(archive_);
  }
  TArchiveRead(const TArchiveRead&) = delete;
  TArchiveRead& operator=(const TArchiveRead&) = delete;
  // Runs before the members are destroyed, so the UTF-8 locale held by names_ is still in effect
  // while the archive is freed.
  ~TArchiveRead() { lib_.readFree(archive_); }

  void FromFile() {
    // A failed open gives the archive's own unreadable row in place of any entries.
    if (lib_.openFilename(archive_, path_.c_str(), 64 * 1024) != ARCHIVE_OK) {
      Broken();
      return;
    }
    Entries();
  }
  void FromBytes(std::string_view bytes) {
    if (lib_.openMemory(archive_, bytes.data(), bytes.size()) != ARCHIVE_OK) {
      Broken();
      return;
    }
    Entries();
  }

 private:
  // Rows gather in a local vector and reach found_ only after sorting, so a limit exception leaves
  // found_ untouched. A broken header still keeps the rows read before it, followed by the
  // archive's row.
  void Entries() {
    // Backslashes count as separators only when the shown path ends in .zip, so for bytes in
    // memory the path passed in decides it.
    const bool zip = EndsWithNoCase(path_, ".zip");
    std::vector<TFoundEntry> entries;
    for (;;) {
      archive_entry* entry = nullptr;
      const int status = lib_.nextHeader(archive_, &entry);
      if (status == ARCHIVE_EOF) break;
      // ARCHIVE_WARN and above still give a usable header; ARCHIVE_FAILED and ARCHIVE_FATAL end
      // the walk.
      if (status < ARCHIVE_WARN || entry == nullptr) {
        SortLikeFolders(entries);
        found_.insert(found_.end(), entries.begin(), entries.end());
        Broken();
        return;
      }
      const char* raw = lib_.pathname(entry);
      // A null from both forms becomes an empty name, which the directory check then drops.
      if (raw == nullptr) raw = lib_.pathnameUtf8(entry);
      const std::string given = ArchiveEntryName(raw == nullptr ? "" : raw, zip);
      const std::string_view unsafe = UnsafeNameReason(given);
      // An unsafe name is kept as given, so the row shows the name that was refused.
      const std::string name = unsafe.empty() ? WithoutEmptyParts(given) : given;
      // The declared size is counted for every entry, directories and skipped ones included,
      // before any data is read. An archive that only claims a huge size is therefore refused
      // early.
      if (lib_.sizeIsSet(entry) && lib_.size(entry) > 0) Count(static_cast<std::uint64_t>(lib_.size(entry)));
      const unsigned type = lib_.filetype(entry);
      if (type == AE_IFDIR || name.empty()) continue;
      TFoundEntry f;
      f.path = folder_ + "/" + name;
      // With no slash, rfind gives npos, and npos + 1 wraps to 0, so the base is the whole name.
      const std::string_view base = std::string_view(name).substr(name.rfind('/') + 1);
      const bool link = type == AE_IFLNK || lib_.hardlink(entry) != nullptr;
      // The first matching reason wins, in this order. A regular file that is neither a program
      // nor misnamed leaves no row; data left unread is skipped by libarchive at the next header.
      if (!unsafe.empty()) {
        // The path is shown as the archive gives it, under the folder only for the order.
        f.kind = TEntryKind::ekSkipped;
        f.reason = unsafe;
      } else if (link) {
        f.kind = TEntryKind::ekSkipped;
        f.reason = kLinkReason;
      } else if (type != AE_IFREG) {
        f.kind = TEntryKind::ekSkipped;
        f.reason = kDeviceReason;
      } else if (IsArchiveName(base)) {
        f.kind = TEntryKind::ekSkipped;
        f.reason = kNestedReason;
      } else if (HasProgramExtension(base)) {
        ReadProgram(f);
      } else if (IsMisnamedProgram(base)) {
        f.kind = TEntryKind::ekMisnamed;
      } else {
        continue;
      }
      entries.push_back(std::move(f));
    }
    SortLikeFolders(entries);
    found_.insert(found_.end(), entries.begin(), entries.end());
  }

  // The bytes of the current entry, at most up to the bound past which no program fits.
  void ReadProgram(TFoundEntry& f) {
    // Shared so the bytes pass to the row without a copy of their own.
    auto bytes = std::make_shared<std::string>();
    std::string chunk(64 * 1024, '\0');
    for (;;) {
      const la_ssize_t got = lib_.readData(archive_, chunk.data(), chunk.size());
      if (got < 0) {
        f.kind = TEntryKind::ekUnreadable;
        f.reason = std::string(kBrokenEntryReason) + Detail();
        return;
      }
      if (got == 0) break;
      Count(static_cast<std::uint64_t>(got));
      bytes->append(chunk.data(), static_cast<std::size_t>(got));
      // Reading stops once past the bound. A zero byte cuts the text there; either way
      // FitsTheEditor then judges what was kept.
      if (bytes->size() > kProgramByteBound) {
        // Only a zero byte before the bound, which ends the text, lets such a program fit.
        const std::size_t zero = bytes->find('\0');
        if (zero == std::string::npos) break;
        bytes->resize(zero);
        break;
      }
    }
    if (!FitsTheEditor(*bytes)) {
      f.kind = TEntryKind::ekUnreadable;
      f.reason = kTooLargeReason;
      return;
    }
    f.bytes = std::move(bytes);
  }

  // Counts bytes the archive unpacks to, declared or read: past the limit it is refused whole.
  void Count(std::uint64_t bytes) {
    // With the default limit of 1 << 30, the message reads "1024 MiB", as limit_ >> 20 gives whole
    // MiB. The throw leaves Entries before its rows reach found_.
    unpacked_ += bytes;
    if (unpacked_ > limit_) {
      throw TVyrError("the archive '" + DisplayPath(path_) + "' would unpack to more than " +
                      std::to_string(limit_ >> 20) + " MiB: nothing was run");
    }
  }

  std::string Detail() const {
    const char* text = lib_.errorString(archive_);
    if (text == nullptr || *text == '\0') return {};
    // A message that is not UTF-8 is taken as code page 932. An empty or absent message adds
    // nothing, parentheses included.
    return "（" + (utf8::IsValidUtf8(text) ? std::string(text) : Cp932ToUtf8(text)) + "）";
  }

  void Broken() {
    TFoundEntry f;
    // The archive's own path is used, not a path under folder_, so the row names the file that was
    // handed in.
    f.path = path_;
    f.kind = TEntryKind::ekUnreadable;
    f.reason = std::string(kBrokenArchiveReason) + Detail();
    found_.push_back(std::move(f));
  }

  const TLibArchive& lib_;
  const std::string& path_;
  const std::string& folder_;
  std::vector<TFoundEntry>& found_;
  const std::uint64_t limit_;
  archive* archive_;
  std::uint64_t unpacked_ = 0;
  // Declared last, so the locale is set after the archive is made and restored only after it is
  // freed.
  TUtf8Names names_;
};

}  // namespace

bool IsArchiveName(std::string_view name) {
  return std::any_of(std::begin(kArchiveEnds), std::end(kArchiveEnds),
                     [&](std::string_view end) { return name.size() > end.size() && EndsWithNoCase(name, end); });
}

std::string ArchiveFolder(std::string_view path) {
  // "Class.TAR.GZ" gives "Class". A path no end fits, or that is only an end such as ".tgz", comes
  // back whole.
  for (const std::string_view end : kArchiveEnds) {
    if (path.size() > end.size() && EndsWithNoCase(path, end))
      return std::string(path.substr(0, path.size() - end.size()));
  }
  return std::string(path);
}

std::string ArchiveEntryName(std::string_view bytes, bool backslashes) {
  std::string name;
  // Pure ASCII is valid UTF-8 and stays as it is, so code page 932 is tried only for names with
  // high bytes that are not UTF-8.
  if (utf8::IsValidUtf8(bytes)) {
    name = bytes;
  } else if (ValidCp932(bytes)) {
    // Decoded first: "\" is the second byte of some double-byte characters.
    name = Cp932ToUtf8(bytes);
  } else {
    name = bytes;
  }
  // Done after decoding, so a "\" that was a character's second byte is gone by then.
  if (backslashes) std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

void ReadArchiveFile(const std::string& path, const std::string& folder, std::vector<TFoundEntry>& found,
                     std::uint64_t limit) {
  // The temporary lives to the end of the statement, so the locale is restored and the archive
  // freed whether the read returns or throws.
  TArchiveRead(path, folder, found, limit).FromFile();
}

void ReadArchiveBytes(std::string_view bytes, const std::string& path, const std::string& folder,
                      std::vector<TFoundEntry>& found, std::uint64_t limit) {
  TArchiveRead(path, folder, found, limit).FromBytes(bytes);
}

}  // namespace vyr::render
