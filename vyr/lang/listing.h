// SPDX-License-Identifier: MIT
// The listing: the program text divided into lines at its line breaks, and the four
// line operations through which the run driver reads and normalises it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vyr {

class TListingOps {
 public:
  virtual ~TListingOps() = default;
  virtual int Count() const = 0;
  // Line i without its line break.
  virtual std::string Line(int i) const = 0;
  // Replaces the text of line i; its line break stays.
  virtual void Replace(int i, std::string_view text) = 0;
  // Deletes line i together with the line break that ends it.
  virtual void Delete(int i) = 0;
  // Deletes every empty line, from the first while i is below the number of lines read anew,
  // as the run driver's first pass does. A listing that can do this at once overrides it.
  virtual void DeleteEmptyLines();
};

// A listing held in memory: the pieces of a text between its line breaks. The piece after
// the last line break counts as a line only when it is not empty.
class TTextListing : public TListingOps {
 public:
  TTextListing() = default;
  // Splits code page 932 text at "\r\n" (and at a lone "\r" or "\n").
  explicit TTextListing(std::string_view text);

  int Count() const override;
  std::string Line(int i) const override;
  void Replace(int i, std::string_view text) override;
  void Delete(int i) override;
  // In one pass over the lines: deleting them one by one would move every later line each time.
  void DeleteEmptyLines() override;

  // The whole text, lines joined by "\r\n".
  std::string Text() const;
  // Whether any line was replaced or deleted since construction, even with the same text.
  bool Edited() const { return edited_; }
  const std::vector<std::string>& Pieces() const { return pieces_; }

 private:
  std::vector<std::string> pieces_{std::string()};
  bool edited_ = false;
};

}  // namespace vyr
