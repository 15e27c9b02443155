// SPDX-License-Identifier: MIT
#include "snapshot.h"

#include <unistd.h>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "files.h"
#include "lang.h"

namespace vyr {

void TSnapshotSchedule::Changed(std::int64_t now) {
  if (!pending_) firstChange_ = now;
  pending_ = true;
  lastChange_ = now;
}

std::optional<std::int64_t> TSnapshotSchedule::Due() const {
  if (!pending_) return std::nullopt;
  return std::min(lastChange_ + kSnapshotQuiet, firstChange_ + kSnapshotLongest);
}

}  // namespace vyr

namespace {

std::int64_t SteadyNow() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
}

// The bytes an overwrite save writes: code page 932, "\r\n" between lines.
std::string ListingBytesOf(const QStringList& lines) {
  return vyr::Utf8ToCp932(lines.join(QStringLiteral("\r\n")).toUtf8().toStdString());
}

}  // namespace

TSnapshotKeeper::TSnapshotKeeper(std::function<TListing()> listing, QObject* parent)
    : QObject(parent), listing_(std::move(listing)), steady_(SteadyNow), wall_([] { return std::time(nullptr); }) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TSnapshotKeeper::Check);
  writer_ = std::thread([this] { Work(); });
}

TSnapshotKeeper::~TSnapshotKeeper() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  // A write already asked for is finished: it may be all that is left of the listing.
  writer_.join();
}

void TSnapshotKeeper::UseClocks(std::function<std::int64_t()> steady, std::function<std::time_t()> wall) {
  steady_ = std::move(steady);
  wall_ = std::move(wall);
}

void TSnapshotKeeper::Changed() {
  if (!firstUnsaved_) firstUnsaved_ = wall_();
  schedule_.Changed(steady_());
  Arm();
}

void TSnapshotKeeper::Arm() {
  const auto due = schedule_.Due();
  if (!due) {
    timer_.stop();
    return;
  }
  const std::int64_t wait = std::max<std::int64_t>(0, *due - steady_());
  timer_.start(static_cast<int>(std::min<std::int64_t>(wait, vyr::kSnapshotLongest)));
}

void TSnapshotKeeper::Check() {
  const auto due = schedule_.Due();
  if (!due) return;
  if (steady_() < *due) {
    Arm();
    return;
  }
  schedule_.Settled();
  timer_.stop();
  TListing now = listing_();
  Post({TJob::jkWrite, std::move(now.lines), vyr::RecoveryFolder(), std::move(now.name), *firstUnsaved_});
}

void TSnapshotKeeper::Discard() {
  schedule_.Settled();
  timer_.stop();
  firstUnsaved_.reset();
  Post({TJob::jkRemove, QStringList(), std::string(), std::string(), 0});
  WaitUntilWritten();
}

void TSnapshotKeeper::Post(TJob job) {
  {
    const std::lock_guard lock(mutex_);
    next_ = std::move(job);
  }
  wake_.notify_all();
}

void TSnapshotKeeper::WaitUntilWritten() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return !busy_ && !next_; });
}

std::string TSnapshotKeeper::Path() {
  const std::lock_guard lock(mutex_);
  return path_;
}

void TSnapshotKeeper::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || next_; });
    if (!next_) return;
    const TJob job = std::move(*next_);
    next_.reset();
    busy_ = true;
    lock.unlock();
    Do(job);
    lock.lock();
    busy_ = false;
    done_.notify_all();
  }
}

void TSnapshotKeeper::Do(const TJob& job) {
  // Only this thread changes the path, so it may be read here without the lock.
  std::string path = path_;
  if (job.kind == TJob::jkRemove) {
    if (!path.empty()) unlink(path.c_str());
    path.clear();
  } else {
    try {
      path = vyr::WriteRecoverySnapshot(job.folder, path, job.name, ListingBytesOf(job.lines), job.firstChange);
    } catch (const std::exception& failure) {
      // Nothing may interrupt the learner; the next change tries again.
      std::fprintf(stderr, "vyr: the listing's snapshot could not be written: %s\n", failure.what());
    }
  }
  const std::lock_guard lock(mutex_);
  path_ = path;
}
