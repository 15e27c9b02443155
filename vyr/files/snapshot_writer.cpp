// SPDX-License-Identifier: MIT
#include "snapshot_writer.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <utility>

#include "recovery.h"

namespace vyr {

// thread_ is declared last, so the mutex, flags and path exist before the new thread uses them;
// busy_ starts true so that WaitUntilDone also waits for the leftovers' removal.
TSnapshotWriter::TSnapshotWriter(std::string recoveryFolder)
    : thread_([this, folder = std::move(recoveryFolder)] { Work(folder); }) {}

TSnapshotWriter::~TSnapshotWriter() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the lock so that the worker's wait predicate cannot miss it.
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void TSnapshotWriter::Write(TWrite write) { Post({TJob::jkWrite, std::move(write)}); }

void TSnapshotWriter::Remove() { Post({TJob::jkRemove, {}}); }

void TSnapshotWriter::Post(TJob job) {
  {
    const std::lock_guard lock(mutex_);
    // Replaces any job not yet taken, so a newer write drops an older one and a Remove drops a
    // pending write.
    next_ = std::move(job);
  }
  wake_.notify_all();
}

void TSnapshotWriter::WaitUntilDone() {
  std::unique_lock lock(mutex_);
  // busy_ covers the job in progress, next_ the one still waiting.
  done_.wait(lock, [this] { return !busy_ && !next_; });
}

std::string TSnapshotWriter::Path() {
  const std::lock_guard lock(mutex_);
  return path_;
}

void TSnapshotWriter::Work(std::string recoveryFolder) {
  // Off the user-interface thread, like every write: the folder may be slow to read.
  if (!recoveryFolder.empty()) RemoveSnapshotLeftovers(recoveryFolder);
  std::unique_lock lock(mutex_);
  busy_ = false;
  done_.notify_all();
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || next_; });
    // Stops only when nothing is pending, so a job asked for before the destructor still runs.
    if (!next_) return;
    const TJob job = std::move(*next_);
    next_.reset();
    busy_ = true;
    std::string path = path_;
    // Unlocked during the write, so Post and Path never wait on a slow disk.
    lock.unlock();
    path = Do(job, std::move(path));
    lock.lock();
    path_ = std::move(path);
    busy_ = false;
    done_.notify_all();
  }
}

std::string TSnapshotWriter::Do(const TJob& job, std::string path) {
  if (job.kind == TJob::jkRemove) {
    // Either way the path becomes empty, so the next write takes a new name.
    if (!path.empty()) unlink(path.c_str());
    return {};
  }
  try {
    const TWrite& write = job.write;
    return WriteRecoverySnapshot(write.folder, path, write.name, write.bytes(), write.firstChange);
  } catch (const std::exception& failure) {
    // Nothing may interrupt the learner; the next change tries again.
    std::fprintf(stderr, "vyr: the listing's snapshot could not be written: %s\n", failure.what());
    // Keeping the old path makes the next write replace that snapshot rather than start another.
    return path;
  }
}

}  // namespace vyr
