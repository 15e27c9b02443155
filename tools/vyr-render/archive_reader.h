// SPDX-License-Identifier: MIT
// A class handed in as one archive (.zip, .tar, .tar.gz, .tgz): its entries read into memory
// as the entries of a folder, nothing unpacked to the disk.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "class_paths.h"

namespace vyr::render {

// The reason of a program's row when it is larger than the editor opens, from a folder or an
// archive alike.
inline constexpr std::string_view kTooLargeReason = "エディターで開ける大きさを超えています";

// Whether the name ends in ".zip", ".tar", ".tar.gz" or ".tgz", in any case.
bool IsArchiveName(std::string_view name);
// The folder an archive stands for: its path without the archive's extension ("class.zip"
// → "class").
std::string ArchiveFolder(std::string_view path);

// The most an archive's entries may unpack to in all; a larger archive is refused whole.
inline constexpr std::uint64_t kArchiveUnpackedLimit = std::uint64_t{1} << 30;

// One entry name of an archive as a path, for a person and for its picture: UTF-8 as it is
// (an entry with the UTF-8 flag or a Unicode path field comes here as UTF-8), else code page
// 932 when it is valid code page 932, else the bytes as they are, which picture names escape.
// With backslashes, a zip's name's "\" becomes "/", which it means there.
std::string ArchiveEntryName(std::string_view bytes, bool backslashes);

// Adds the entries of the archive at path to found, in the order a folder's walk gives, each
// under folder (see ArchiveFolder): the programs with their bytes, the misnamed ones, and,
// not run, the links, devices, archives and names that would lead out of the folder
// (absolute, with a drive letter or a ".." component). A program larger than the editor
// opens and an entry that cannot be read are unreadable; an archive that cannot be read
// whole, or from some entry on, gives one unreadable entry of its own path. Throws TVyrError
// when the entries would unpack to more than limit, or when archives cannot be read here.
void ReadArchiveFile(const std::string& path, const std::string& folder, std::vector<TFoundEntry>& found,
                     std::uint64_t limit = kArchiveUnpackedLimit);
// The same for an archive's bytes in memory, shown as path.
void ReadArchiveBytes(std::string_view bytes, const std::string& path, const std::string& folder,
                      std::vector<TFoundEntry>& found, std::uint64_t limit = kArchiveUnpackedLimit);

}  // namespace vyr::render
