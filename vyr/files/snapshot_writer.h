// SPDX-License-Identifier: MIT
// The writing of a listing's snapshot (see WriteRecoverySnapshot) on a thread of its own, so
// that a flush that stalls never holds up the typing. It knows nothing of the windows: the
// editor hands it each text as it comes, and it keeps only the newest one not yet written.
#pragma once

#include <condition_variable>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vyr {

class TSnapshotWriter {
 public:
  // A snapshot to write. The bytes are made on the writer's thread, from a copy of the
  // listing that the caller took cheaply; the name and the time are those of
  // WriteRecoverySnapshot.
  struct TWrite {
    std::function<std::string()> bytes;
    std::string folder;
    std::string name;
    std::time_t firstChange = 0;
  };

  // Starts the thread, which first removes what snapshots cut short by a crash left in the
  // recovery folder (RemoveSnapshotLeftovers); nothing where the folder is empty.
  explicit TSnapshotWriter(std::string recoveryFolder);
  // Finishes a write already asked for, as it may be all that is left of the listing.
  ~TSnapshotWriter();
  TSnapshotWriter(const TSnapshotWriter&) = delete;
  TSnapshotWriter& operator=(const TSnapshotWriter&) = delete;

  // Asks for a write, in place of one asked for and not begun: an older text need not be
  // written. Returns at once.
  void Write(TWrite write);
  // Asks for the snapshot to be removed, after any write in progress.
  void Remove();
  // Waits until nothing asked for is left to do.
  void WaitUntilDone();
  // The snapshot's path, empty while there is none.
  std::string Path();

 private:
  struct TJob {
    enum TKind { jkWrite, jkRemove } kind;
    TWrite write;
  };

  void Post(TJob job);
  void Work(std::string recoveryFolder);
  // The path after the job; only the writer's thread changes it.
  std::string Do(const TJob& job, std::string path);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::optional<TJob> next_;
  // Taken at the start, for the leftovers' removal.
  bool busy_ = true;
  bool stop_ = false;
  std::string path_;
  std::thread thread_;
};

}  // namespace vyr
