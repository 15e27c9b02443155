// SPDX-License-Identifier: MIT
// The run driver: normalises the listing in place and runs it on the picture, as a whole or
// one line at a time, and tells how the run ended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "classifier.h"
#include "listing.h"
#include "parser.h"
#include "surface.h"
#include "types.h"

namespace vyr {

// What the driver needs of the error window.
class TErrorWindowOps {
 public:
  virtual ~TErrorWindowOps() = default;
  virtual void Clear() = 0;
  // Adds one line (code page 932 bytes) at the end of the window's list.
  virtual void Add(std::string_view line) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
};

// What the driver needs of the graphics window.
class TGraphicsWindowOps {
 public:
  virtual ~TGraphicsWindowOps() = default;
  virtual bool IsVisible() const = 0;
  virtual void Show() = 0;
};

// An error window without a window: a list of lines and a visible flag.
class TErrorList : public TErrorWindowOps {
 public:
  void Clear() override { lines.clear(); }
  void Add(std::string_view line) override { lines.emplace_back(line); }
  void Show() override { visible = true; }
  void Hide() override { visible = false; }
  std::vector<std::string> lines;
  bool visible = false;
};

// A graphics window without a window.
class TGraphicsState : public TGraphicsWindowOps {
 public:
  bool IsVisible() const override { return visible; }
  void Show() override { visible = true; }
  bool visible = false;
};

// How a run ended, in the order the driver meets the ends. The first three come before the
// picture is cleared, and leave it as it was.
enum TRunEnd : std::uint8_t {
  reEmptyLine,         // the listing is one empty line: the run stops at once, the error window untouched
  reNothingToRun,      // after normalising, no line is left or the first line is empty
  reEndFirst,          // the first line is an END statement
  reEndStatement,      // an END statement was reached
  reLastLine,          // the last line ran
  reUnknownStatement,  // a line holds no statement (msg::kBadStatement)
  reBadArguments,      // the parser rejected a statement (its ErrorText)
};

// The end of a run, as plain data, so that no caller has to read it back out of the error window.
struct TRunResult {
  TRunEnd end = reEmptyLine;
  int line = 0;         // the failing line, counted from 1 in the listing as normalised; 0 when none
  std::string message;  // the failing line's message, code page 932 bytes; empty when none
  // Whether the run stopped at a line it could not run, and so showed the error window.
  bool Failed() const { return line > 0; }
  bool operator==(const TRunResult&) const = default;
};

// The error window's line of a failed run: the line number in a field of three, "行：" and the
// message. A number of four digits or more takes the room it needs.
std::string ErrorLine(const TRunResult& result);

// One line taken by a walk.
struct TRunStep {
  int line = 0;  // counted from 1
  TStatementKind kind = skUnknown;
  // What the primitive was handed: the whole array as the parser left it, so entries past the
  // statement's own arguments are what earlier statements put there. All zero, and the text
  // empty, for a line that drew nothing (REM, END, a failing line).
  TValues values{};
  std::string text;  // the text of a TEXT statement
  bool operator==(const TRunStep&) const = default;
};

// A run taken one line at a time. The constructor does all that comes before the first line:
// it shows the graphics window, normalises the listing in place, empties and hides the error
// window and clears the picture, stopping where one of the first three ends comes (the walk is
// then finished at once). Each Step runs the next line; a line that cannot run shows the error
// window with its ErrorLine and finishes the walk. The listing, the windows and the picture
// must outlive the walk.
class TRunWalk {
 public:
  TRunWalk(TListingOps& listing, TErrorWindowOps& errors, TGraphicsWindowOps& graphics, TPicture& picture);
  TRunWalk(const TRunWalk&) = delete;
  TRunWalk& operator=(const TRunWalk&) = delete;

  bool Finished() const { return finished_; }
  // Runs the next line; only while the walk is not finished.
  TRunStep Step();
  // How the run ended; complete once the walk is finished.
  const TRunResult& Result() const { return result_; }

 private:
  void Finish(TRunEnd end) {
    result_.end = end;
    finished_ = true;
  }
  void Fail(TRunEnd end, int line, std::string_view message);

  TListingOps& listing_;
  TErrorWindowOps& errors_;
  TSurface* surface_ = nullptr;
  TParseResult parsed_;  // kept from line to line, as the parser leaves values it does not set
  int next_ = 0;
  bool finished_ = false;
  TRunResult result_;
};

// One press of the run command: the walk taken to its end.
TRunResult RunProgram(TListingOps& listing, TErrorWindowOps& errors, TGraphicsWindowOps& graphics, TPicture& picture);

// The line without leading and trailing blanks (byte 32 only).
std::string TrimSpaces(std::string_view line);
// The line with its single-byte letters a-z raised; double-byte characters stay as they are.
std::string UpperLine(std::string_view line);

}  // namespace vyr
