// SPDX-License-Identifier: MIT
// The snapshot's writer thread on its own, as the editor drives it: run under
// ThreadSanitizer too, where the windows are not built.
#include "snapshot_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "recovery.h"
#include "scratch_folder.h"

namespace vyr {
namespace {

using testing::ReadBytes;
using testing::TScratchFolder;
using testing::WriteBytes;

// A time in the past, so that a copy written now is newer.
constexpr std::time_t kFirstChange = 1608105909;

TSnapshotWriter::TWrite Text(const std::string& folder, std::string bytes) {
  return {[bytes = std::move(bytes)] { return bytes; }, folder, "house", kFirstChange};
}

// A gate that a write waits at, so that the test knows a write is in progress.
class TGate {
 public:
  void Arrive() {
    std::unique_lock lock(mutex_);
    arrived_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void WaitForArrival() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return arrived_; });
  }
  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool arrived_ = false;
  bool open_ = false;
};

TEST(TSnapshotWriter, KeepsOneFileWithTheNewestTextAndRemovesIt) {
  const TScratchFolder scratch;
  TSnapshotWriter writer(scratch.Root());
  // Written as fast as the editor could ever ask, each asked for while the last is written.
  std::string last;
  for (int i = 0; i < 200; ++i) {
    last = "REM " + std::to_string(i) + "\r\n";
    writer.Write(Text(scratch.Root(), last));
    const std::string path = writer.Path();
    if (!path.empty()) {
      EXPECT_EQ(path, scratch / RecoveryCopyName(kFirstChange, "house", 1));
    }
  }
  writer.WaitUntilDone();
  const std::string path = writer.Path();
  EXPECT_EQ(path, scratch / RecoveryCopyName(kFirstChange, "house", 1));
  EXPECT_EQ(ReadBytes(path), last);
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{RecoveryCopyName(kFirstChange, "house", 1)});

  writer.Remove();
  writer.WaitUntilDone();
  EXPECT_EQ(writer.Path(), "");
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{});
}

TEST(TSnapshotWriter, AWriteInProgressHoldsUpNoOneAndOnlyTheNewestWaitingTextFollows) {
  const TScratchFolder scratch;
  TSnapshotWriter writer(scratch.Root());
  TGate gate;
  std::mutex madeMutex;
  std::vector<std::string> made;
  const auto text = [&](std::string bytes, bool stall) {
    return TSnapshotWriter::TWrite{[&, bytes, stall] {
                                     if (stall) gate.Arrive();
                                     const std::lock_guard lock(madeMutex);
                                     made.push_back(bytes);
                                     return bytes;
                                   },
                                   scratch.Root(), "house", kFirstChange};
  };
  // The first write stalls, as a flush can: the next ones are asked for meanwhile, and each
  // takes the place of the one before it.
  writer.Write(text("REM 1\r\n", true));
  gate.WaitForArrival();
  writer.Write(text("REM 2\r\n", false));
  writer.Write(text("REM 3\r\n", false));
  EXPECT_EQ(writer.Path(), "");
  gate.Open();
  writer.WaitUntilDone();
  EXPECT_EQ(made, (std::vector<std::string>{"REM 1\r\n", "REM 3\r\n"}));
  EXPECT_EQ(ReadBytes(writer.Path()), "REM 3\r\n");
}

TEST(TSnapshotWriter, FinishesTheWriteAskedForBeforeItEnds) {
  const TScratchFolder scratch;
  {
    TSnapshotWriter writer(scratch.Root());
    writer.Write(Text(scratch.Root(), "REM kept\r\n"));
  }
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{RecoveryCopyName(kFirstChange, "house", 1)});
  EXPECT_EQ(ReadBytes(scratch / RecoveryCopyName(kFirstChange, "house", 1)), "REM kept\r\n");
}

TEST(TSnapshotWriter, RemovesWhatACrashLeftWhenItStarts) {
  const TScratchFolder scratch;
  const std::string copy = RecoveryCopyName(kFirstChange, "house", 1);
  const std::string leftover = "." + RecoveryCopyName(kFirstChange, "garden", 1) + ".new";
  WriteBytes(scratch / copy, "REM kept\r\n");
  WriteBytes(scratch / leftover, "REM ha");
  const timespec times[2] = {{kFirstChange, 0}, {kFirstChange, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (scratch / leftover).c_str(), times, 0), 0);
  TSnapshotWriter writer(scratch.Root());
  writer.WaitUntilDone();
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{copy});
}

}  // namespace
}  // namespace vyr
