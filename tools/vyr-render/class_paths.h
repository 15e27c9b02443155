// SPDX-License-Identifier: MIT
// The programs of a class and the names of their pictures: walking the folders, the natural
// order, the deepest common folder, and the forms a path takes for a person and for a link.
#pragma once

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

// What a command line names: programs to run, in order, and the folders that could not be
// read (each with the system's reason), which end the command with status 2.
struct TFoundPrograms {
  std::vector<std::string> programs;
  std::vector<std::string> unreadableFolders;  // one line each: "PATH: reason"
};

// Each argument that is a folder (or a link to one) stands for every file under it, at any
// depth, whose name ends in ".vyr", in natural order of its path; links to folders inside it
// are not followed. Any other argument is one program, whether or not it exists.
TFoundPrograms FindPrograms(const std::vector<std::string>& arguments);

// The picture of each program: its path relative to the deepest folder that holds every
// program, with `extension` (".png") in place of a final ".vyr" in any case, or after the
// name when it has none. Throws TVyrError naming both programs when two of them would give the
// same picture, or when one picture would have to be a folder of another.
std::vector<std::string> PictureNames(const std::vector<std::string>& programs, std::string_view extension);

// A path for a person (UTF-8): each component that is valid UTF-8 stays as it is, and any
// other is taken as code page 932, the encoding of names from the platform's own archives
// and USB sticks, and decoded as program files are.
std::string DisplayPath(std::string_view bytes);

// A relative path as a link: every byte but unreserved letters, digits, "-", ".", "_", "~"
// and the "/" between components percent-encoded, so that "#", "%", "?" and blanks stay
// part of the name and a name in any encoding reaches the same file.
std::string PercentEncodePath(std::string_view bytes);

}  // namespace vyr::render
