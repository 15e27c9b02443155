// SPDX-License-Identifier: MIT
#include "listing.h"

#include <algorithm>

#include "contract.h"

namespace vyr {

void TListingOps::DeleteEmptyLines() {
  for (int i = 0; i < Count();) {
    if (Line(i).empty())
      Delete(i);
    else
      ++i;
  }
}

// The number of pieces is counted first, so that the list is made once at its size: grown
// by doubling, a listing of millions of short lines would take half as much again.
TTextListing::TTextListing(std::string_view text) {
  std::size_t breaks = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++breaks;
  }
  pieces_.clear();
  pieces_.reserve(breaks + 1);
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    pieces_.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  pieces_.emplace_back(text.substr(start));
}

int TTextListing::Count() const {
  const int n = static_cast<int>(pieces_.size());
  return pieces_.back().empty() ? n - 1 : n;
}

std::string TTextListing::Line(int i) const {
  VYR_ASSERT(i >= 0 && i < Count());
  return pieces_[static_cast<std::size_t>(i)];
}

void TTextListing::Replace(int i, std::string_view text) {
  VYR_ASSERT(i >= 0 && i < Count());
  pieces_[static_cast<std::size_t>(i)] = text;
  edited_ = true;
}

// The last piece has no line break of its own: deleting it leaves the break before it,
// which then ends the text.
void TTextListing::Delete(int i) {
  VYR_ASSERT(i >= 0 && i < Count());
  const auto index = static_cast<std::size_t>(i);
  if (index + 1 < pieces_.size())
    pieces_.erase(pieces_.begin() + i);
  else
    pieces_[index].clear();
  edited_ = true;
}

// One by one, an empty line is deleted wherever it is counted, and only the last piece is
// never counted when empty: so every empty piece but the last goes.
void TTextListing::DeleteEmptyLines() {
  const auto last = pieces_.end() - 1;
  const auto kept = std::remove_if(pieces_.begin(), last, [](const std::string& p) { return p.empty(); });
  if (kept == last) return;
  pieces_.erase(kept, last);
  edited_ = true;
}

std::string TTextListing::Text() const {
  std::size_t size = 0;
  for (const auto& p : pieces_) size += p.size() + 2;
  std::string text;
  text.reserve(size);
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    if (i > 0) text.append("\r\n");
    text.append(pieces_[i]);
  }
  return text;
}

}  // namespace vyr
