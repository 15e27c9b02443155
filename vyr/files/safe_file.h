// SPDX-License-Identifier: MIT
// Replacing a file without losing it: where that keeps the file what it was, write a new
// file in the same folder, flush it, then rename it over the old one, keeping the old one's
// permissions; elsewhere write the file in place, so that no save fails that a plain write
// would manage.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vyr {

// Writes the bytes as the whole new content of the file. Throws TVyrError
// "ファイル %s を作成できません", with the path as given, when the file cannot be created: a bad
// name, a folder that is missing (or, for a new file, may not be written), a name that is a folder or
// anything else but a plain file, or an existing file that may not be written (one without
// any write permission is refused even where the system would let its owner write it).
// Throws "ストリームへの書き込みエラー" when writing fails, as on a full disk.
//
// A new file, or an existing one of this user with one link in a folder this user may
// write, is replaced safely: on failure the old file is untouched and nothing new is left
// behind. Any other existing file that may be written (in a folder this user may not
// write, with more than one link, or belonging to another user) is written in place, so
// that its links, owner and permissions stay: it is cut and rewritten from bytes already
// in memory, so only a failing write leaves it short, holding what was written. A name that
// is a symbolic link saves to the file it points to, which is created if it does not exist
// yet.
void ReplaceFileSafely(const std::string& path, std::span<const std::uint8_t> bytes);

// The same save for a content made piece by piece, so that it is never held whole: the
// constructor chooses as ReplaceFileSafely does and throws what it throws for a file that
// cannot be created; Write adds bytes (buffered) and Commit finishes the save (flushed,
// renamed into place), both throwing "ストリームへの書き込みエラー" when writing fails. A
// writer destroyed before Commit, or whose Commit failed, leaves no new file behind and an
// old file replaced safely untouched. A file written in place is cut when the writer is
// made, so there it holds only what was written when the writer is given up.
// Removes the new files of the saves under way, for a process that a signal is about to
// end, so that no half-made file is left beside the one that was being saved. It calls only
// what a signal handler may call.
void RemoveUnfinishedSaves();

class TSafeFileWriter {
 public:
  explicit TSafeFileWriter(const std::string& path);
  TSafeFileWriter(const TSafeFileWriter&) = delete;
  TSafeFileWriter& operator=(const TSafeFileWriter&) = delete;
  ~TSafeFileWriter();

  void Write(std::span<const std::uint8_t> bytes);
  void Write(std::string_view text);
  void Commit();

 private:
  void Flush();

  std::string path_;       // as given, for the messages
  std::string target_;     // the file that is replaced, links followed
  std::string folder_;     // the target's folder, to flush after the rename
  std::string temporary_;  // the new file, or empty when writing in place
  int fd_ = -1;
  int slot_ = -1;  // where RemoveUnfinishedSaves finds the new file, or -1
  bool committed_ = false;
  std::string buffer_;
};

}  // namespace vyr
