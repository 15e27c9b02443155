// SPDX-License-Identifier: MIT
// The class's roster (--roster): one learner a line, matched to the folders and file names
// the learning platform gives each learner's hand-in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vyr::render {

// A name as names are compared: NFKC, case folded (utf8proc), without its blanks (U+0020,
// U+3000), so that 山田 太郎, 山田太郎, 山田　太郎 and ＹＡＭＡＤＡ / yamada meet.
std::string RosterKey(std::string_view utf8);

class TRoster {
 public:
  // One learner a line: UTF-8 when the bytes are valid UTF-8 (a byte-order mark dropped),
  // else code page 932; line ends of any kind; lines without a name are left out.
  static TRoster FromBytes(std::string_view bytes);
  // Throws TVyrError naming the file when it cannot be read.
  static TRoster ReadFile(const std::string& path);

  // The learners' lines as the roster gives them (UTF-8), in its order.
  const std::vector<std::string>& Lines() const { return lines_; }

  // The learners a folder's or a file stem's name (UTF-8) belongs to: those whose name it is,
  // or whose name it begins with followed by "_" or a blank ("山田 太郎_12345_assignsubmission"),
  // compared as RosterKey compares them. Of several, only the longest names; more than one
  // only when two learners' names are the same. Empty for none.
  std::vector<std::size_t> Match(std::string_view name) const;

 private:
  std::vector<std::string> lines_;
  std::vector<std::string> keys_;
};

}  // namespace vyr::render
