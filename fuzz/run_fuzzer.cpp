// SPDX-License-Identifier: MIT
// A whole run from the bytes of a program file: read, normalise, run, save as a bitmap.
//
// Besides finding crashes, hangs and leaks it checks what must hold for any program:
// - the codec gives back every byte of the listing, as opening and saving a file must;
// - a second run of the normalised listing only drops the lines that the first run left
//   empty, and a third run changes nothing more;
// - where the first run left no empty line, the second run draws the same picture and
//   reports the same error window.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "check.h"
#include "files.h"
#include "lang.h"

// fontconfig keeps part of what it reads from its configuration files until the process
// ends without any pointer left to it; nothing of ours is hidden by this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using vyr::fuzz::Check;

struct TOutcome {
  std::vector<std::string> lines;
  std::vector<std::string> errors;
  bool errorsVisible = false;
  vyr::TPicture picture;
};

std::vector<std::string> LinesOf(const vyr::TTextListing& listing) {
  std::vector<std::string> lines;
  for (int i = 0; i < listing.Count(); ++i) lines.push_back(listing.Line(i));
  return lines;
}

TOutcome Run(std::string_view text) {
  vyr::TTextListing listing(text);
  vyr::TErrorList errors;
  vyr::TGraphicsState graphics;
  TOutcome o;
  vyr::RunProgram(listing, errors, graphics, o.picture);
  o.lines = LinesOf(listing);
  o.errors = errors.lines;
  o.errorsVisible = errors.visible;
  return o;
}

bool SamePictures(vyr::TPicture& a, vyr::TPicture& b) {
  if (a.IsMade() != b.IsMade()) return false;
  if (!a.IsMade()) return true;
  const vyr::TSurface& s = a.Get();
  const vyr::TSurface& t = b.Get();
  return std::equal(s.Data(), s.Data() + s.Stride() * s.Height(), t.Data());
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text.append(l).append("\r\n");
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The first TEXT starts fontconfig and FreeType, whose allocations last as long as the
  // process; made here, they are not taken for the leak of an input.
  vyr::TPicture picture;
  vyr::DrawText(picture.Get(), {0, 100, 0, 0, 0, 0}, "A\x82\xa0");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = vyr::ProgramTextFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  Check(vyr::Utf8ToCp932(vyr::Cp932ToMarkedUtf8(text)) == text, "the codec gives back the program's bytes");

  TOutcome first = Run(text);
  for (const std::string& line : first.lines) Check(line.size() <= 255, "a normalised line holds at most 255 bytes");
  if (first.errorsVisible) Check(first.errors.size() == 1, "a failed run reports exactly one line");
  if (first.picture.IsMade()) {
    const vyr::TSurface& s = first.picture.Get();
    const std::size_t rowBytes = (s.Stride() + 3) & ~std::size_t{3};
    Check(vyr::EncodeBmp(s).size() == 54 + rowBytes * static_cast<std::size_t>(s.Height()),
          "the bitmap holds the whole picture");
  }

  TOutcome second = Run(Joined(first.lines));
  std::vector<std::string> kept;
  for (const std::string& line : first.lines)
    if (!line.empty()) kept.push_back(line);
  // A listing of one empty line is the one that a run leaves as it is.
  if (!(first.lines.size() == 1 && first.lines[0].empty())) {
    Check(second.lines == kept, "a second run only drops the lines the first left empty");
  }
  // Where the second run changed the listing, a third one must change nothing more.
  if (second.lines != first.lines)
    Check(Run(Joined(second.lines)).lines == second.lines, "a third run changes nothing");

  if (kept.size() == first.lines.size() && !kept.empty()) {
    Check(second.errors == first.errors && second.errorsVisible == first.errorsVisible,
          "a normalised listing reports what its first run reported");
    Check(SamePictures(second.picture, first.picture), "a normalised listing draws what its first run drew");
  }
  return 0;
}
