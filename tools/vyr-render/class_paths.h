// SPDX-License-Identifier: MIT
// The programs of a class and the names of their pictures: walking the folders, the natural
// order, the deepest common folder, and the forms a path takes for a person and for a link.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::render {

// Names compared component by component as people sort them: runs of digits by their value
// (so "learner2" comes before "learner10"), everything else byte by byte. Names that differ
// only in leading zeros are then ordered byte by byte, so that the order is total.
int NaturalCompare(std::string_view a, std::string_view b);
inline bool NaturalLess(std::string_view a, std::string_view b) { return NaturalCompare(a, b) < 0; }

// Whether the name ends in ".vyr", in any case.
bool HasProgramExtension(std::string_view name);
// Whether the name is a program's with something after ".vyr" (any case): "." and 1 to 5
// letters or digits (".vyr.txt", ".vyr.bak"), "~", or blanks (U+0020, U+3000 in UTF-8 or code
// page 932): a hand-in misnamed by an editor or a hand, listed but not run.
bool IsMisnamedProgram(std::string_view name);

// What a command line names, entry by entry: the programs to run, and what was met under a
// FOLDER or in an ARCHIVE that is shown without being run.
enum class TEntryKind {
  ekProgram,           // a file to run (or a PROGRAM named, whether or not it exists)
  ekUnreadableFolder,  // a folder that could not be read; code tells why
  ekLinkedFolder,      // a link to a folder, not followed
  ekMisnamed,          // see IsMisnamedProgram
  ekSkipped,           // an archive's entry not run (a link, a device, an archive, an unsafe name); see reason
  ekUnreadable,        // an archive, or an entry of one, that could not be read; see reason
  ekMissing,           // a learner of the roster with no entry: path is the roster's line
};
struct TFoundEntry {
  std::string path;  // an archive's entry: under the folder the archive stands for
  TEntryKind kind = TEntryKind::ekProgram;
  int code = 0;        // the errno of an unreadable folder
  std::string reason;  // why an archive's entry is not run, for the teacher (UTF-8)
  // An archive's program: its bytes, read when the archive was, as nothing is unpacked.
  std::shared_ptr<const std::string> bytes;
};

// Each argument that is a folder (or a link to one) stands for every entry under it, at any
// depth, in natural order of its path: the files whose name ends in ".vyr", the misnamed
// ones, the links to folders (not followed) and the folders that cannot be read. An argument
// that is an archive (see IsArchiveName) stands for its entries in the same way, as a folder
// named by its stem beside it (see ReadArchiveFile). Any other argument is one program,
// whether or not it exists. Throws TVyrError for an archive that may not be read at all.
std::vector<TFoundEntry> FindPrograms(const std::vector<std::string>& arguments);

// Puts the entries in the order a walk of the folders would give: component by component,
// each in natural order.
void SortLikeFolders(std::vector<TFoundEntry>& entries);

// The deepest folder that holds every program, absolute and without "." or "..".
std::string CommonFolder(const std::vector<std::string>& programs);

// The picture of each program: its path relative to CommonFolder, with `extension` (".png") in
// place of a final ".vyr" in any case, or after the name when it has none, each name made
// valid UTF-8 (see PictureComponent). Throws TVyrError naming both programs when two of them
// would give the same picture or card picture (CardPictureName), or when one picture would have
// to be a folder of another.
std::vector<std::string> PictureNames(const std::vector<std::string>& programs, std::string_view extension);

// The name of a picture's card picture: the picture's stem and ".card.png".
std::string CardPictureName(std::string_view picture, std::string_view extension);

// One name as a picture under OUTDIR carries it, always valid UTF-8, so that any web server
// serves it: a UTF-8 name as it is, another decoded as code page 932, a byte that decodes in
// neither as %XX, and "%" itself as %25, so that no two names meet.
std::string PictureComponent(std::string_view bytes);

// Whether a program's bytes look saved as UTF-8: a byte-order mark, or a multi-byte sequence
// in bytes that are valid UTF-8 throughout (code page 932 Japanese almost never is).
bool LooksSavedAsUtf8(std::string_view bytes);

// A text for standard error: control characters (below 0x20, and 0x7F) as \n, \t, \r or
// \xHH and a backslash as \\, so that no name moves the cursor or clears the terminal.
std::string EscapeControls(std::string_view text);

// A path for a person (UTF-8): each component that is valid UTF-8 stays as it is, and any
// other is taken as code page 932, the encoding of names from the platform's own archives
// and USB sticks, and decoded as program files are.
std::string DisplayPath(std::string_view bytes);

// A relative path as a link: every byte but unreserved letters, digits, "-", ".", "_", "~"
// and the "/" between components percent-encoded, so that "#", "%", "?" and blanks stay
// part of the name and a name in any encoding reaches the same file.
std::string PercentEncodePath(std::string_view bytes);

}  // namespace vyr::render
