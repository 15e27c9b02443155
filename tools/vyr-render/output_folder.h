// SPDX-License-Identifier: MIT
// OUTDIR of a class run, owned by the run: which folders it takes, the lock that keeps a
// second run out, the folder beside it where the new output is made, and the one step that
// puts the new output in the earlier one's place.
#pragma once

#include <pthread.h>

#include <atomic>
#include <ctime>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vyr::render {

// The hidden file in OUTDIR that lists what the run wrote there, each file with its hash.
inline constexpr std::string_view kManifestName = ".vyr-class";

class TOutputFolder {
 public:
  // Takes OUTDIR, made or not, for this run. Throws TVyrError, with nothing changed, for a
  // folder that is not the class mode's to write: OUTDIR or its report or page a link, a
  // folder holding files of another kind, OUTDIR equal to or above a folder of the programs,
  // a parent that is missing or may not be written, or another run writing into it now. First
  // finishes what a run that was killed left: a publish half done is done, the teacher's files
  // it had still to move are moved, its staging folders are removed. From here to the end of
  // the object, SIGINT, SIGTERM and SIGHUP remove what the run made beside OUTDIR and then end
  // the process by the same signal; make it before any thread, so that every thread leaves
  // those signals to it.
  TOutputFolder(const std::string& outdir, const std::vector<std::string>& programFolders, std::time_t start);
  TOutputFolder(const TOutputFolder&) = delete;
  TOutputFolder& operator=(const TOutputFolder&) = delete;
  ~TOutputFolder();

  // The folder the run writes into, beside OUTDIR, and the path for a name relative to OUTDIR.
  const std::string& Staging() const { return staging_; }
  std::string PathOf(const std::string& relative) const { return staging_ + "/" + relative; }

  // Writes a new file of the run, with its folders; safe from several threads at once. Throws
  // TVyrError naming the file as under OUTDIR, with the system's errno.
  void WriteFile(const std::string& relative, std::string_view bytes);
  // Counts a file the caller wrote itself at PathOf(relative) as the run's.
  void AddFile(const std::string& relative);

  // Decides what of OUTDIR the new output carries over, given the names of the run's own
  // files: the teacher's files as they are, and each file of the earlier run that the teacher
  // changed since, under a name of its own. Gives "report.csv → report-20261217-093000.csv"
  // for each file that is to be kept under a new name.
  std::vector<std::string> Plan(const std::vector<std::string>& ownNames);
  // Carries the files over as planned, writes the manifest, flushes the folder once and puts
  // it in OUTDIR's place in one step. Throws TVyrError when it cannot, or when a file of the
  // run did not fit on the disk; OUTDIR is then untouched. On a file system without hard links
  // (FAT) the teacher's files are moved over once the new output is in place, as a journal in
  // its manifest lists them, so that a run stopped half way is finished by the next.
  void Publish();
  const std::string& Outdir() const { return outdir_; }
  // What the user should hear of how the output was put in place: a file system without a
  // one-step exchange, a file left for the next run to move. English lines.
  const std::vector<std::string>& Notes() const { return notes_; }

  // A way in for the tests, null in the program: called at each step of publishing
  // ("link", "exchange", "staged", "ready", "old", "placed", "moved", "cleaning"). For "link"
  // and "exchange" it gives an errno with which that step fails, as on a file system that
  // has no such thing, or 0.
  static int (*stepSeam)(std::string_view step);

 private:
  void Recover();
  void FinishMoves();
  void TakeEarlier();
  void CarryOver(const std::string& from, const std::string& to);
  void MoveOver();
  std::string KeptName(const std::string& relative, const std::map<std::string, bool>& taken) const;
  void Exchange();
  void WatchSignals();
  void StopWatching();
  void RemoveOwn();

  std::string outdir_;  // as given, for the messages
  std::string absolute_, parent_, name_;
  std::string staging_, ready_, old_;
  std::string stamp_;  // the run's start, "YYYYMMDD-HHMMSS"
  int lockFd_ = -1;
  bool existed_ = false;
  std::map<std::string, std::string> earlier_;  // the earlier run's files and hashes ("" unknown)
  std::vector<std::string> others_;             // files and folders in OUTDIR not the earlier run's
  std::mutex mutex_;                            // publishing against a signal's clean-up
  std::mutex writtenMutex_;
  std::map<std::string, std::string> written_;                // this run's files and their hashes
  std::vector<std::pair<std::string, std::string>> carried_;  // from OUTDIR, to the new output
  std::vector<std::pair<std::string, std::string>> moves_;    // of carried_, those without a link
  std::atomic<int> fullCode_{0};                              // ENOSPC or EDQUOT, once a file of the run did not fit
  bool movesLeft_ = false;                                    // a file of moves_ still lies in the earlier output
  std::vector<std::string> notes_;
  bool published_ = false;
  std::thread signals_;
  pthread_t signalsThread_{};
  std::atomic<bool> ending_{false};
  // Writers of files hold it shared; a signal's clean-up takes it whole and marks the run
  // stopped, so that no writer makes the staging folder again once it is removed.
  std::shared_mutex writing_;
  bool stopped_ = false;
};

// The hash the manifest keeps of a file's bytes: 16 hexadecimal digits.
std::string ContentHash(std::string_view bytes);

}  // namespace vyr::render
