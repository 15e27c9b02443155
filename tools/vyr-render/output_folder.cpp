// SPDX-License-Identifier: MIT
#include "output_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <set>

#include "class_paths.h"
#include "file_descriptor.h"
#include "file_messages.h"
#include "folders.h"
#include "names.h"
#include "program_file.h"
#include "types.h"

namespace vyr::render {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kManifestFirstLine = "vyr class output 1";
// A line of the manifest's journal: a teacher's file that a file system without hard links
// makes the run move, not link, from the earlier output into the new one.
constexpr std::string_view kMoveWord = "move ";
// The header of report.csv as the class mode wrote it before it kept a manifest: a folder
// with it beside an index.html is taken over as an earlier output.
constexpr std::string_view kEarlierReportHeader = "\xEF\xBB\xBFprogram,picture,status,lines,error_line,message\r\n";

std::string Quoted(const std::string& path) { return "'" + DisplayPath(path) + "'"; }

// A refusal or a failure that ends the run, as one line with the system's reason in it.
[[noreturn]] void Refuse(const std::string& message, int code = 0) {
  throw TVyrError(code != 0 ? message + ": " + file_msg::SystemReason(code) : message);
}

std::string ReadWhole(const std::string& path) {
  const TFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!file.IsOpen()) throw TVyrError("cannot read " + Quoted(path), errno);
  try {
    return ReadProgramBytes(file.Get(), path);
  } catch (const TVyrError& e) {
    throw TVyrError("cannot read " + Quoted(path), e.SystemCode());
  }
}

std::string PercentDecode(std::string_view text) {
  auto hex = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string out;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] == '%' && k + 2 < text.size()) {
      out.push_back(static_cast<char>(hex(text[k + 1]) * 16 + hex(text[k + 2])));
      k += 2;
    } else {
      out.push_back(text[k]);
    }
  }
  return out;
}

// The fields of the CSV lines, as RFC 4180 quotes them.
std::vector<std::vector<std::string>> CsvRows(std::string_view text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (quoted) {
      if (c == '"' && k + 1 < text.size() && text[k + 1] == '"') {
        field.push_back('"');
        ++k;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      rows.back().push_back(std::move(field));
      field.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      field.push_back(c);
    }
  }
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(std::move(field));
  return rows;
}

// Every entry under the folder, relative to it, links as links: files (and links) in `files`,
// folders that hold nothing in `emptyFolders`.
void ListTree(const std::string& root, const std::string& relative, std::vector<std::string>& files,
              std::vector<std::string>& emptyFolders) {
  const std::string folder = relative.empty() ? root : root + "/" + relative;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) Refuse("cannot read the folder " + Quoted(folder), errno);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  if (names.empty() && !relative.empty()) emptyFolders.push_back(relative);
  for (const std::string& name : names) {
    const std::string inner = relative.empty() ? name : relative + "/" + name;
    struct stat info {};
    if (lstat((root + "/" + inner).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      ListTree(root, inner, files, emptyFolders);
    } else {
      files.push_back(inner);
    }
  }
}

// The manifest: a line "HASH NAME" for each file of the run, and the journal, a line
// "move FROM TO" for each of the teacher's files to be moved from the earlier output, names
// percent-encoded so that a blank ends one.
struct TManifest {
  std::map<std::string, std::string> hashes;
  std::vector<std::pair<std::string, std::string>> moves;
};

// False for a file that is not a manifest.
bool ParseManifest(std::string_view text, TManifest& manifest) {
  bool first = true;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (first) {
      if (line != kManifestFirstLine) return false;
      first = false;
      continue;
    }
    const bool move = line.starts_with(kMoveWord);
    if (move) line.remove_prefix(kMoveWord.size());
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    if (move) {
      manifest.moves.emplace_back(PercentDecode(line.substr(0, blank)), PercentDecode(line.substr(blank + 1)));
    } else {
      manifest.hashes[PercentDecode(line.substr(blank + 1))] = std::string(line.substr(0, blank));
    }
  }
  return !first;
}

// Moves a file or link within the file system, making the folders the target lies in.
// Gives 0 or the errno.
int MoveInto(const std::string& source, const std::string& target) {
  if (const std::size_t slash = target.rfind('/'); slash != std::string::npos && slash > 0) {
    if (const int code = MakeFolderPath(target.substr(0, slash), 0777); code != 0) return code;
  }
  return rename(source.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// What a file system that has no such thing gives for a link or an exchange it refuses.
bool NoLinksHere(int code) { return code == EPERM || code == EOPNOTSUPP || code == EMLINK; }
bool NoExchangeHere(int code) { return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP; }

int Step(std::string_view step) { return TOutputFolder::stepSeam != nullptr ? TOutputFolder::stepSeam(step) : 0; }

std::string Stamp(std::time_t when) { return LocalTimeText(when, "%Y%m%d-%H%M%S"); }

bool Exists(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

int (*TOutputFolder::stepSeam)(std::string_view step) = nullptr;

std::string ContentHash(std::string_view bytes) {
  // 64-bit FNV-1a: the manifest needs to see that bytes changed, not to stand up to anyone.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

TOutputFolder::TOutputFolder(const std::string& outdir, const std::vector<std::string>& programFolders,
                             std::time_t start)
    : outdir_(outdir), stamp_(Stamp(start)) {
  fs::path absolute = fs::absolute(fs::path(outdir)).lexically_normal();
  if (absolute.has_relative_path() && absolute.filename().empty()) absolute = absolute.parent_path();
  absolute_ = absolute.string();
  parent_ = absolute.parent_path().string();
  name_ = absolute.filename().string();
  if (name_.empty() || name_ == "." || name_ == "..") Refuse(Quoted(outdir) + " cannot be a class's OUTDIR");

  struct stat parentInfo {};
  if (stat(parent_.c_str(), &parentInfo) != 0 || !S_ISDIR(parentInfo.st_mode)) {
    Refuse("cannot make the folder " + Quoted(outdir) + ": the folder above it is missing");
  }
  std::error_code error;
  const fs::path real = fs::weakly_canonical(absolute, error);
  for (const std::string& folder : programFolders) {
    const fs::path programs = fs::weakly_canonical(fs::absolute(fs::path(folder)), error);
    const auto [end, unused] = std::mismatch(real.begin(), real.end(), programs.begin(), programs.end());
    if (end == real.end()) {
      Refuse("OUTDIR " + Quoted(outdir) + " holds the programs' folder " + Quoted(folder) +
             ": give a folder of its own for the output");
    }
  }

  // The lock lies beside OUTDIR, not in it, so that it also keeps out a run that would make
  // OUTDIR or exchange it; the system lets go of it when the process ends, however it ends.
  const std::string lock = parent_ + "/." + name_ + ".vyr-lock";
  lockFd_ = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (lockFd_ < 0) Refuse("cannot write in the folder above " + Quoted(outdir) + ", which a class run needs", errno);
  if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    close(lockFd_);
    Refuse("another class run is writing into " + Quoted(outdir) + " now; try again when it has ended");
  }
  ready_ = parent_ + "/." + name_ + ".vyr-ready";
  old_ = parent_ + "/." + name_ + ".vyr-old";
  try {
    Recover();
    TakeEarlier();
    // Watched from before the staging folder exists, so that no signal leaves it behind.
    WatchSignals();
    const std::lock_guard lock(mutex_);  // the signals' thread reads the name
    staging_ = parent_ + "/." + name_ + ".vyr-stage-XXXXXX";
    if (mkdtemp(staging_.data()) == nullptr) {
      Refuse("cannot write in the folder above " + Quoted(outdir) + ", which a class run needs", errno);
    }
    struct stat info {};
    const mode_t mask = umask(0);
    umask(mask);
    chmod(staging_.c_str(), existed_ && stat(absolute_.c_str(), &info) == 0 ? info.st_mode & 07777 : 0777 & ~mask);
  } catch (...) {
    StopWatching();
    close(lockFd_);
    throw;
  }
}

TOutputFolder::~TOutputFolder() {
  StopWatching();
  if (!published_) RemoveTree(staging_);
  close(lockFd_);
}

void TOutputFolder::StopWatching() {
  if (!signals_.joinable()) return;
  ending_ = true;
  pthread_kill(signalsThread_, SIGHUP);
  signals_.join();
  const sigset_t set = EndingSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// A run killed while it published, or while it removed the earlier output after: the new
// output, complete once it carries the name "ready", is put in place, and what is left of
// staging folders goes.
void TOutputFolder::Recover() {
  if (Exists(ready_)) {
    if (Exists(absolute_) && !Exists(old_) && rename(absolute_.c_str(), old_.c_str()) != 0) {
      Refuse("cannot finish the earlier run's publishing of " + Quoted(outdir_), errno);
    }
    if (!Exists(absolute_) && rename(ready_.c_str(), absolute_.c_str()) != 0) {
      Refuse("cannot finish the earlier run's publishing of " + Quoted(outdir_), errno);
    }
  }
  if (!Exists(absolute_) && Exists(old_)) rename(old_.c_str(), absolute_.c_str());
  if (Exists(old_)) FinishMoves();
  RemoveTree(old_);
  RemoveTree(ready_);
  DIR* dir = opendir(parent_.c_str());
  if (dir == nullptr) return;
  const std::string prefix = "." + name_ + ".vyr-stage-";
  std::vector<std::string> stale;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.starts_with(prefix) && name.size() == prefix.size() + 6) stale.push_back(parent_ + "/" + name);
  }
  closedir(dir);
  for (const std::string& path : stale) RemoveTree(path);
}

// The teacher's files that a run without hard links had still to move from the earlier
// output, under "old", into its own when it was stopped: moved now, as its journal lists
// them. A name taken since gets a name of its own, so that neither file is lost.
void TOutputFolder::FinishMoves() {
  const std::string manifestPath = absolute_ + "/" + std::string(kManifestName);
  struct stat info {};
  if (lstat(manifestPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  TManifest manifest;
  if (!ParseManifest(ReadWhole(manifestPath), manifest)) return;
  for (const auto& [from, to] : manifest.moves) {
    const std::string source = old_ + "/" + from;
    if (!Exists(source)) continue;  // moved already
    const std::string target = Exists(absolute_ + "/" + to) ? KeptName(to, {}) : to;
    if (const int code = MoveInto(source, absolute_ + "/" + target); code != 0) {
      Refuse("cannot finish the earlier run's publishing of " + Quoted(outdir_) + ": cannot move " + Quoted(source),
             code);
    }
  }
}

// What OUTDIR holds now: nothing, an earlier run's output with its manifest, one of the
// class mode's outputs from before the manifest, or something else, which is refused.
void TOutputFolder::TakeEarlier() {
  struct stat info {};
  if (lstat(absolute_.c_str(), &info) != 0) {
    if (errno != ENOENT) Refuse("cannot read the folder " + Quoted(outdir_), errno);
    return;
  }
  if (S_ISLNK(info.st_mode)) Refuse("OUTDIR " + Quoted(outdir_) + " is a link: give the folder itself");
  if (!S_ISDIR(info.st_mode)) Refuse(Quoted(outdir_) + " is not a folder");
  existed_ = true;
  for (const char* own : {"report.csv", "index.html"}) {
    struct stat file {};
    if (lstat((absolute_ + "/" + own).c_str(), &file) == 0 && !S_ISREG(file.st_mode)) {
      Refuse(Quoted(outdir_ + "/" + own) + " is not a plain file (a link, a folder): the class run will not write it");
    }
  }
  std::vector<std::string> files, emptyFolders;
  ListTree(absolute_, "", files, emptyFolders);
  const std::string manifestPath = absolute_ + "/" + std::string(kManifestName);
  if (Exists(manifestPath)) {
    TManifest manifest;
    if (!ParseManifest(ReadWhole(manifestPath), manifest)) {
      Refuse(Quoted(manifestPath) + " is not a class run's manifest");
    }
    earlier_ = std::move(manifest.hashes);
  } else if (!files.empty() || !emptyFolders.empty()) {
    // Before the manifest: a report with the class header beside a page stands for the files
    // it names, each picture under the name the report shows for it.
    const std::string reportPath = absolute_ + "/report.csv";
    if (!Exists(reportPath) || !Exists(absolute_ + "/index.html") ||
        !ReadWhole(reportPath).starts_with(kEarlierReportHeader)) {
      Refuse(Quoted(outdir_) +
             " holds files that no class run wrote there; give a new or empty folder, or an earlier class output");
    }
    std::set<std::string> named = {"report.csv", "index.html"};
    const std::vector<std::vector<std::string>> rows = CsvRows(ReadWhole(reportPath));
    for (std::size_t k = 1; k < rows.size(); ++k) {
      if (rows[k].size() > 1 && !rows[k][1].empty()) named.insert(rows[k][1]);
    }
    for (const std::string& file : files) {
      if (named.contains(DisplayPath(file))) earlier_[file] = "";
    }
  }
  for (const std::string& file : files) {
    if (file != kManifestName && !earlier_.contains(file)) others_.push_back(file);
  }
  for (const std::string& folder : emptyFolders) others_.push_back(folder + "/");
}

void TOutputFolder::WriteFile(const std::string& relative, std::string_view bytes) {
  const std::string path = PathOf(relative);
  const std::string shown = "cannot write " + Quoted(outdir_ + "/" + relative);
  // A file that does not fit spoils the whole output: it is not published (see Publish).
  auto fail = [&](int code) {
    if (code == ENOSPC || code == EDQUOT) fullCode_ = code;
    throw TVyrError(shown, code);
  };
  const std::shared_lock writing(writing_);
  if (stopped_) throw TVyrError(shown, EINTR);
  if (const std::size_t slash = path.rfind('/'); slash > staging_.size()) {
    if (const int code = MakeFolderPath(path.substr(0, slash), 0777); code != 0) fail(code);
  }
  TFileDescriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!file.IsOpen()) fail(errno);
  if (!WriteAll(file.Get(), bytes)) {
    const int code = errno;
    unlink(path.c_str());
    fail(code);
  }
  if (!file.Close()) {
    const int code = errno;
    unlink(path.c_str());
    fail(code);
  }
  const std::string hash = ContentHash(bytes);
  const std::lock_guard lock(writtenMutex_);
  written_[relative] = hash;
}

void TOutputFolder::AddFile(const std::string& relative) {
  const std::lock_guard lock(writtenMutex_);
  written_[relative] = "";
}

// "report-20261217-093000.csv", "-2" and on where that is taken already.
std::string TOutputFolder::KeptName(const std::string& relative, const std::map<std::string, bool>& taken) const {
  const std::size_t slash = relative.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = relative.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = relative.size();
  const std::string stem = relative.substr(0, dot), extension = relative.substr(dot);
  for (int number = 1;; ++number) {
    const std::string name = stem + "-" + stamp_ + (number > 1 ? "-" + std::to_string(number) : "") + extension;
    if (!taken.contains(name) && !Exists(absolute_ + "/" + name)) return name;
  }
}

std::vector<std::string> TOutputFolder::Plan(const std::vector<std::string>& ownNames) {
  std::map<std::string, bool> taken;
  for (const std::string& name : ownNames) taken[name] = true;
  taken[std::string(kManifestName)] = true;
  std::vector<std::string> kept;
  auto carry = [&](const std::string& relative, bool changed) {
    std::string to = relative;
    // A file the teacher changed, or one of the teacher's whose name this run now gives a
    // file of its own, is kept under a name of its own.
    if (changed || taken.contains(relative)) {
      to = KeptName(relative, taken);
      kept.push_back(DisplayPath(relative) + " → " + DisplayPath(to));
    }
    taken[to] = true;
    carried_.emplace_back(relative, to);
  };
  for (const auto& [relative, hash] : earlier_) {
    const std::string path = absolute_ + "/" + relative;
    if (!Exists(path) || hash.empty()) continue;  // gone, or of a run that kept no hashes: replaced
    if (ContentHash(ReadWhole(path)) != hash) carry(relative, true);
  }
  for (const std::string& relative : others_) carry(relative, false);
  return kept;
}

// A hard link, so that the file carried over is the very file and nothing is copied.
void TOutputFolder::CarryOver(const std::string& from, const std::string& to) {
  const std::string source = absolute_ + "/" + from;
  if (from.ends_with('/')) {
    if (const int code = MakeFolderPath(PathOf(to.substr(0, to.size() - 1)), 0777); code != 0) {
      Refuse("cannot carry the folder " + Quoted(source) + " over", code);
    }
    return;
  }
  const std::string target = PathOf(to);
  if (const std::size_t slash = target.rfind('/'); slash > staging_.size()) {
    if (const int code = MakeFolderPath(target.substr(0, slash), 0777); code != 0) {
      Refuse("cannot carry " + Quoted(source) + " over", code);
    }
  }
  if (moves_.empty()) {
    int code = Step("link");
    if (code == 0) code = linkat(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), 0) == 0 ? 0 : errno;
    if (code == 0) return;
    if (!NoLinksHere(code)) Refuse("cannot carry " + Quoted(source) + " over into the new output (a hard link)", code);
  }
  // Without hard links, the file is moved once the new output is in place; its folders are
  // there already, so that moving it takes nothing but a rename.
  moves_.emplace_back(from, to);
}

void TOutputFolder::Publish() {
  if (fullCode_ != 0) {
    Refuse("the new output of " + Quoted(outdir_) + " does not fit on the disk beside the earlier one", fullCode_);
  }
  for (const auto& [from, to] : carried_) CarryOver(from, to);
  if (!moves_.empty()) {
    notes_.push_back("the file system of " + Quoted(outdir_) +
                     " has no hard links and so gives no one-step exchange: the new output is put in place "
                     "in three renames and the teacher's files are moved into it after, as its manifest's "
                     "journal lists them; a run stopped half way is finished by the next");
  }

  std::string manifest = std::string(kManifestFirstLine) + "\n";
  for (auto& [relative, hash] : written_) {
    if (hash.empty()) hash = ContentHash(ReadWhole(PathOf(relative)));
    manifest.append(hash).append(" ").append(PercentEncodePath(relative)).append("\n");
  }
  for (const auto& [from, to] : moves_) {
    manifest.append(kMoveWord).append(PercentEncodePath(from)).append(" ").append(PercentEncodePath(to)).append("\n");
  }
  WriteFile(std::string(kManifestName), manifest);

  // One flush of the whole file system the output lies on, in place of one for each file.
  {
    const TFileDescriptor folder(open(staging_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.IsOpen() || syncfs(folder.Get()) != 0) {
      Refuse("cannot write " + Quoted(outdir_) + " to the disk", errno);
    }
  }
  Step("staged");
  const std::lock_guard lock(mutex_);
  Exchange();
  Step("placed");
  published_ = true;
  MoveOver();
  if (const TFileDescriptor parent(open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); parent.IsOpen()) {
    fsync(parent.Get());
  }
  Step("cleaning");
  // The earlier output now lies under the staging name, or under "old" after three renames.
  RemoveTree(staging_);
  if (!movesLeft_) RemoveTree(old_);
}

// The teacher's files that could not be linked, from the earlier output into the new one.
void TOutputFolder::MoveOver() {
  if (moves_.empty()) return;
  for (const auto& [from, to] : moves_) {
    if (const int code = MoveInto(old_ + "/" + from, absolute_ + "/" + to); code != 0) {
      movesLeft_ = true;
      notes_.push_back("cannot move " + Quoted(outdir_ + "/" + from) + " into the new output: " +
                       file_msg::SystemReason(code) + "; it waits in " + Quoted(old_) + " for the next run");
      continue;
    }
    Step("moved");
  }
  // The moves are on the disk before the earlier output, which held the files, goes.
  if (const TFileDescriptor folder(open(absolute_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); folder.IsOpen()) {
    syncfs(folder.Get());
  }
}

// In one step where the file system can: the two folders change places. Elsewhere in three
// renames, the new output first taking the name "ready", which tells a later run that it is
// complete and may be put in place should this one be stopped between the renames.
// With the teacher's files still to be moved (no hard links), always the three renames, so
// that the earlier output that holds them lies under "old", where the next run looks.
void TOutputFolder::Exchange() {
  if (!existed_) {
    int code = Step("exchange");
    if (code == 0 && renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, absolute_.c_str(), RENAME_NOREPLACE) != 0) {
      code = errno;
    }
    if (code == 0) return;
    if (!NoExchangeHere(code)) Refuse("cannot make " + Quoted(outdir_), code);
    if (rename(staging_.c_str(), absolute_.c_str()) != 0) Refuse("cannot make " + Quoted(outdir_), errno);
    return;
  }
  if (moves_.empty()) {
    int code = Step("exchange");
    if (code == 0 && renameat2(AT_FDCWD, staging_.c_str(), AT_FDCWD, absolute_.c_str(), RENAME_EXCHANGE) != 0) {
      code = errno;
    }
    if (code == 0) return;
    if (!NoExchangeHere(code)) Refuse("cannot replace " + Quoted(outdir_), code);
    notes_.push_back("the file system of " + Quoted(outdir_) +
                     " gives no one-step exchange: the new output is put in place in three renames; a run "
                     "stopped half way is finished by the next");
  }
  if (rename(staging_.c_str(), ready_.c_str()) != 0) Refuse("cannot replace " + Quoted(outdir_), errno);
  Step("ready");
  if (rename(absolute_.c_str(), old_.c_str()) != 0) {
    const int code = errno;
    rename(ready_.c_str(), staging_.c_str());  // back, so that the run leaves OUTDIR as it was
    Refuse("cannot replace " + Quoted(outdir_), code);
  }
  Step("old");
  if (rename(ready_.c_str(), absolute_.c_str()) != 0) {
    Refuse("cannot replace " + Quoted(outdir_) + "; the next run finishes it", errno);
  }
}

void TOutputFolder::RemoveOwn() {
  const std::lock_guard lock(mutex_);
  const std::lock_guard writing(writing_);
  stopped_ = true;
  RemoveTree(staging_);
  // Under "old" lies the earlier output only once the new one is in place, and it may still
  // hold a teacher's file that could not be moved.
  if (published_ && !movesLeft_) RemoveTree(old_);
}

// The signals are blocked in this thread and so in every thread made after; one thread
// waits for them, so that the clean-up runs as ordinary code, not in a signal handler.
void TOutputFolder::WatchSignals() {
  const sigset_t set = EndingSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signals_ = std::thread([this, set] {
    int signal = 0;
    if (sigwait(&set, &signal) != 0 || ending_) return;
    RemoveOwn();
    // The process ends by the same signal, so that the shell sees it (130 for SIGINT).
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    pthread_kill(pthread_self(), signal);
    _exit(128 + signal);
  });
  signalsThread_ = signals_.native_handle();
}

}  // namespace vyr::render
