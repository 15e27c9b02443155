// SPDX-License-Identifier: MIT
#include "snapshot.h"

#include <QElapsedTimer>
#include <algorithm>

#include "files.h"
#include "lang.h"

namespace vyr {

// The first change's time is taken only when no snapshot is pending, so the 10 s limit counts from
// the oldest change the snapshot does not hold, while the last change's time moves with each call.
void TSnapshotSchedule::Changed(std::int64_t now) {
  if (!pending_) firstChange_ = now;
  pending_ = true;
  lastChange_ = now;
}

std::optional<std::int64_t> TSnapshotSchedule::Due() const {
  if (!pending_) return std::nullopt;
  // For example, first change at 0 and steady typing up to 9500: quiet gives 11500 and longest
  // gives 10000, so the snapshot is due at 10000.
  return std::min(lastChange_ + kSnapshotQuiet, firstChange_ + kSnapshotLongest);
}

}  // namespace vyr

namespace {

std::int64_t SteadyNow() {
  // Started at the first call; elapsed milliseconds from then only go forward.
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
    : QObject(parent),
      listing_(std::move(listing)),
      steady_(SteadyNow),
      wall_([] { return std::time(nullptr); }),
      writer_(vyr::RecoveryFolder()) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &TSnapshotKeeper::Check);
}

void TSnapshotKeeper::UseClocks(std::function<std::int64_t()> steady, std::function<std::time_t()> wall) {
  steady_ = std::move(steady);
  wall_ = std::move(wall);
}

void TSnapshotKeeper::Changed() {
  // The name is kept across snapshots until Discard resets it.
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
  // A due time already past starts the timer at 0.
  timer_.start(static_cast<int>(std::min<std::int64_t>(wait, vyr::kSnapshotLongest)));
}

void TSnapshotKeeper::Check() {
  const auto due = schedule_.Due();
  if (!due) return;
  // The timer can fire before the due time by the injected clock; it is then armed again.
  if (steady_() < *due) {
    Arm();
    return;
  }
  // Settled before the listing is taken, so a change after this starts a new schedule.
  schedule_.Settled();
  timer_.stop();
  TListing now = listing_();
  // The lines are implicitly shared: the writer's copy costs nothing here, and a change the
  // list makes meanwhile is made to a copy of its own.
  writer_.Write({[lines = std::move(now.lines)] { return ListingBytesOf(lines); }, vyr::RecoveryFolder(),
                 std::move(now.name), *firstUnsaved_});
}

void TSnapshotKeeper::Discard() {
  schedule_.Settled();
  timer_.stop();
  firstUnsaved_.reset();
  writer_.Remove();
  writer_.WaitUntilDone();
}
