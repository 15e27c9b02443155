// SPDX-License-Identifier: MIT
// The run driver: normalises the listing in place and runs it on the picture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "listing.h"
#include "surface.h"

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

void RunProgram(TListingOps& listing, TErrorWindowOps& errors, TGraphicsWindowOps& graphics, TPicture& picture);

// The line without leading and trailing blanks (byte 32 only).
std::string TrimSpaces(std::string_view line);
// The line with its single-byte letters a-z raised; double-byte characters stay as they are.
std::string UpperLine(std::string_view line);

}  // namespace vyr
