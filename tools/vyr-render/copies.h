// SPDX-License-Identifier: MIT
// Copies in a class: programs whose pictures are the same, and programs whose listings are
// the same once REM lines are left out. A hint for the teacher, not a verdict: two learners
// who both drew the house right have the same picture, which is why the caller leaves out
// the pictures and listings that equal the model's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "surface.h"

namespace vyr::render {

// A digest of a picture or a listing, 128 bits, so that two different ones meet by chance
// only in theory; the programs are kept by their digests, not by their pictures.
struct TContentKey {
  std::uint64_t high = 0, low = 0;
  friend auto operator<=>(const TContentKey&, const TContentKey&) = default;
};

TContentKey PictureKey(const TSurface& picture);
// The lines of a normalised listing (code page 932) without its REM lines; nothing when no
// other line is left, as a hand-in of comments alone copies nothing.
std::optional<TContentKey> ListingKey(std::span<const std::string> lines);

// The groups of one kind (pictures, or listings) over the entries of a run, numbered from 1
// in the order of their first entry; an entry alone in its group is in none.
class TCopyGroups {
 public:
  // Entry `index` (its place in the run) with its key, or with none to be left out.
  void Add(std::size_t index, std::optional<TContentKey> key);
  // Numbers the groups; after it, GroupOf and Members.
  void Finish();
  int GroupOf(std::size_t index) const;  // 0 for none
  // The entries of each group, group 1 first, each in the run's order.
  const std::vector<std::vector<std::size_t>>& Members() const { return members_; }

 private:
  std::vector<std::pair<TContentKey, std::size_t>> keyed_;
  std::vector<int> groups_;
  std::vector<std::vector<std::size_t>> members_;
};

}  // namespace vyr::render
