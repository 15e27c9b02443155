// SPDX-License-Identifier: MIT
#include "copies.h"

#include <algorithm>
#include <cstring>

#include "classifier.h"

namespace vyr::render {
namespace {

// Two independent lanes of a multiply-and-rotate digest over 8-byte words, with the length
// mixed in at the end so that a trailing run of zero bytes still counts.
class TDigest {
 public:
  void Add(const std::uint8_t* data, std::size_t size) {
    length_ += size;
    for (; size >= 8; data += 8, size -= 8) {
      std::uint64_t word;
      std::memcpy(&word, data, 8);
      Mix(word);
    }
    if (size > 0) {
      std::uint64_t word = 0;
      std::memcpy(&word, data, size);
      Mix(word ^ (std::uint64_t{size} << 56));
    }
  }
  void Add(std::string_view text) { Add(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()); }
  TContentKey Key() {
    Mix(length_);
    return {Final(a_), Final(b_)};
  }

 private:
  void Mix(std::uint64_t word) {
    a_ = Rotate((a_ ^ word) * 0x9E3779B97F4A7C15ull, 31);
    b_ = Rotate((b_ + word) * 0xC2B2AE3D27D4EB4Full, 29) ^ a_;
  }
  static std::uint64_t Rotate(std::uint64_t v, int by) { return (v << by) | (v >> (64 - by)); }
  static std::uint64_t Final(std::uint64_t v) {
    v ^= v >> 33;
    v *= 0xFF51AFD7ED558CCDull;
    v ^= v >> 33;
    v *= 0xC4CEB9FE1A85EC53ull;
    return v ^ (v >> 33);
  }
  std::uint64_t a_ = 0x243F6A8885A308D3ull, b_ = 0x13198A2E03707344ull, length_ = 0;
};

}  // namespace

TContentKey PictureKey(const TSurface& picture) {
  TDigest digest;
  const std::uint64_t size[2] = {static_cast<std::uint64_t>(picture.Width()),
                                 static_cast<std::uint64_t>(picture.Height())};
  digest.Add(reinterpret_cast<const std::uint8_t*>(size), sizeof size);
  digest.Add(picture.Data(), picture.Stride() * static_cast<std::size_t>(picture.Height()));
  return digest.Key();
}

std::optional<TContentKey> ListingKey(std::span<const std::string> lines) {
  TDigest digest;
  bool any = false;
  for (const std::string& line : lines) {
    if (ClassifyStatement(line) == skRem) continue;
    // Each line with its end, so that lines cannot be joined or split to meet another listing.
    digest.Add(line);
    digest.Add("\r\n");
    any = true;
  }
  if (!any) return std::nullopt;
  return digest.Key();
}

void TCopyGroups::Add(std::size_t index, std::optional<TContentKey> key) {
  if (groups_.size() <= index) groups_.resize(index + 1, 0);
  if (key) keyed_.emplace_back(*key, index);
}

void TCopyGroups::Finish() {
  // By key, and within a key by the run's order, so that equal keys lie together.
  std::sort(keyed_.begin(), keyed_.end());
  std::vector<std::vector<std::size_t>> found;
  for (std::size_t k = 0; k < keyed_.size();) {
    std::size_t end = k + 1;
    while (end < keyed_.size() && keyed_[end].first == keyed_[k].first) ++end;
    if (end - k >= 2) {
      std::vector<std::size_t> group;
      for (std::size_t m = k; m < end; ++m) group.push_back(keyed_[m].second);
      found.push_back(std::move(group));
    }
    k = end;
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.front() < b.front(); });
  members_ = std::move(found);
  for (std::size_t g = 0; g < members_.size(); ++g) {
    for (const std::size_t index : members_[g]) groups_[index] = static_cast<int>(g + 1);
  }
  keyed_.clear();
  keyed_.shrink_to_fit();
}

int TCopyGroups::GroupOf(std::size_t index) const { return index < groups_.size() ? groups_[index] : 0; }

}  // namespace vyr::render
