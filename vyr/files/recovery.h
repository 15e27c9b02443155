// SPDX-License-Identifier: MIT
// Recovery copies: a listing that the editor is about to throw away with unsaved changes is
// first kept as a program file of its own in the recovery folder, one file a copy, so that
// nothing typed is lost to an open, a cancelled save or the end of the session.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

namespace vyr {

// How many copies are kept: the oldest beyond these are removed as new ones come.
inline constexpr std::size_t kRecoveryCopiesKept = 50;

// "$XDG_STATE_HOME/vyr/recovered", or "$HOME/.local/state/vyr/recovered" where that
// variable is unset or not an absolute path (the home folder is taken from the user
// database where HOME is unset). Empty when no home folder is known.
std::string RecoveryFolder();

// The name of a copy: "YYYYMMDD-HHMMSS-NAME.vyr" in local time, with "-2", "-3" … before
// ".vyr" for the second and later copies of the same second. A long NAME is cut, at a
// character boundary, so that the name fits the system's limit.
std::string RecoveryCopyName(std::time_t when, std::string_view name, int number);

// Writes the bytes to a new file in the folder, which is made (private to the user) where
// it is missing, under RecoveryCopyName with the first number whose name is free; the file
// is created exclusively, so no existing file is ever written. The copy's modification time
// is its name's time, which marks it as not modified since it was written. Then prunes the
// folder. Returns the path of the copy. Throws TVyrError "ファイル %s を作成できません" or
// "ストリームへの書き込みエラー" when the copy cannot be kept; nothing is then left of it.
std::string KeepRecoveryCopy(const std::string& folder, std::string_view name, std::string_view bytes,
                             std::time_t when);

// The snapshot of a listing that is still being edited, kept so that a crash or a power cut
// loses at most the last seconds of typing: the same kind of copy, in the same folder, which
// one running editor writes again and again under one name. Each write goes to a new hidden
// file beside it, is flushed and then renamed over the last one, so that the folder always
// holds a whole snapshot. `path` is empty for the first write, which takes a free name as
// KeepRecoveryCopy does (RecoveryCopyName with `when`, the time of the first unsaved change)
// and prunes the folder; later writes give the path it returned and replace that file.
// The file's modification time is `when`, as a copy's is, so that a snapshot left behind is
// pruned like the others. Returns the snapshot's path; throws what KeepRecoveryCopy throws,
// and then leaves any earlier snapshot as it was.
std::string WriteRecoverySnapshot(const std::string& folder, const std::string& path, std::string_view name,
                                  std::string_view bytes, std::time_t when);

// Removes the hidden new files of snapshots that a crash or a power cut left in the middle of
// a write: those no running editor is writing (each holds a lock on the file it writes) and
// not made in the last seconds. Everything else in the folder is left alone.
void RemoveSnapshotLeftovers(const std::string& folder);

// Keeps the newest `keep` copies by modification time, and of copies of the same second the
// higher numbers; of the older ones, removes those not modified since they were written.
// Removes the snapshots' leftovers too (RemoveSnapshotLeftovers). Files not named as copies
// are left alone.
void PruneRecoveryCopies(const std::string& folder, std::size_t keep);

}  // namespace vyr
