// SPDX-License-Identifier: MIT
// The class mode's archive reader on any bytes, as a zip or a tar that a learning platform
// might hand over damaged or made to mislead.
//
// Checks that reading never fails but by refusing the archive whole, that every entry it
// gives lies under the archive's folder (or is the archive itself, unreadable), that each
// program's bytes fit the editor, and that every picture name made from the entries stays
// below OUTDIR. Memory stays bounded: the unpacked limit is lowered for the fuzzer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive_reader.h"
#include "check.h"
#include "class_paths.h"
#include "program_file.h"
#include "types.h"

namespace {

using vyr::fuzz::Check;
using vyr::render::TEntryKind;
using vyr::render::TFoundEntry;

constexpr std::uint64_t kFuzzLimit = 64u << 20;

bool StaysBelow(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  for (std::size_t start = 0;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part =
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<TFoundEntry> found;
  try {
    vyr::render::ReadArchiveBytes(bytes, "/class/hand-in.zip", "/class/hand-in", found, kFuzzLimit);
  } catch (const vyr::TVyrError&) {
    return 0;  // refused whole, as too large
  }
  std::vector<std::string> programs;
  for (const TFoundEntry& f : found) {
    if (f.path == "/class/hand-in.zip") {
      Check(f.kind == TEntryKind::ekUnreadable, "only an unreadable archive is named by its own path");
      continue;
    }
    Check(f.path.starts_with("/class/hand-in/"), "every entry lies under the archive's folder");
    if (f.kind != TEntryKind::ekProgram) continue;
    Check(f.bytes != nullptr, "an archive's program carries its bytes");
    Check(vyr::FitsTheEditor(*f.bytes), "a program that is run fits the editor");
    Check(StaysBelow(f.path.substr(1)), "a program's path has no way out of its folder");
    programs.push_back(f.path);
  }
  if (programs.empty()) return 0;
  try {
    for (const std::string& picture : vyr::render::PictureNames(programs, ".png")) {
      Check(StaysBelow(picture), "every picture lies below OUTDIR");
    }
  } catch (const vyr::TVyrError&) {
    // Two entries of one name: the class mode refuses the run.
  }
  return 0;
}
