// SPDX-License-Identifier: MIT
// The snapshot of a listing with unsaved changes (see WriteRecoverySnapshot): when it is
// due, and the writing of it on a thread of its own, so that a flush that stalls never holds
// up the typing. This departs from the editor's rule of no timers and no background work, as
// the work typed since the last save is otherwise lost at a crash or a power cut.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "snapshot_writer.h"

namespace vyr {

// A snapshot is due 2 s after the last change, and at the latest 10 s after the first change
// it does not hold yet, so that steady typing is kept too. Times are milliseconds on any
// clock that only goes forward.
inline constexpr std::int64_t kSnapshotQuiet = 2000;
inline constexpr std::int64_t kSnapshotLongest = 10000;

class TSnapshotSchedule {
 public:
  void Changed(std::int64_t now);
  // The snapshot holds every change up to now, or there is none to hold (after a save).
  void Settled() { pending_ = false; }
  bool Pending() const { return pending_; }
  // When the snapshot is due; nothing while no change waits for one.
  std::optional<std::int64_t> Due() const;

 private:
  bool pending_ = false;
  std::int64_t firstChange_ = 0;
  std::int64_t lastChange_ = 0;
};

}  // namespace vyr

// Keeps the listing's snapshot while it has unsaved changes. Lives on the user-interface
// thread: Changed and Check are called there and only take a copy of the text, which is
// converted, written and flushed by the writer thread (vyr::TSnapshotWriter); Discard
// removes the snapshot.
class TSnapshotKeeper : public QObject {
  Q_OBJECT

 public:
  // The listing at the moment of the snapshot: its lines as the list holds them (a copy that
  // costs nothing, see TListEdit::Lines), which the writer turns into the file's bytes, and
  // the program's name.
  struct TListing {
    QStringList lines;
    std::string name;
  };

  explicit TSnapshotKeeper(std::function<TListing()> listing, QObject* parent = nullptr);
  ~TSnapshotKeeper() override = default;
  TSnapshotKeeper(const TSnapshotKeeper&) = delete;
  TSnapshotKeeper& operator=(const TSnapshotKeeper&) = delete;

  // The listing changed and is not saved.
  void Changed();
  // Writes the snapshot when it is due; the timer calls this.
  void Check();
  // The listing is saved or kept as a recovery copy: the snapshot goes, once any write in
  // progress has finished, so that none is left behind.
  void Discard();

  // For the tests: the clock (milliseconds) the schedule runs on, and the wall clock that
  // names a snapshot; waiting until the writer has nothing left to do; the snapshot's path,
  // empty while there is none.
  void UseClocks(std::function<std::int64_t()> steady, std::function<std::time_t()> wall);
  void WaitUntilWritten() { writer_.WaitUntilDone(); }
  std::string Path() { return writer_.Path(); }

 private:
  void Arm();

  std::function<TListing()> listing_;
  std::function<std::int64_t()> steady_;
  std::function<std::time_t()> wall_;
  vyr::TSnapshotSchedule schedule_;
  QTimer timer_;
  // The wall time of the first change since the last save: the snapshot's name.
  std::optional<std::time_t> firstUnsaved_;
  vyr::TSnapshotWriter writer_;
};
