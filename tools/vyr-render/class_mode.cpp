// SPDX-License-Identifier: MIT
#include "class_mode.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "class_page.h"
#include "class_paths.h"
#include "files.h"
#include "lang.h"
#include "utf8.h"

namespace vyr::render {
namespace {

std::string SystemReason(int code) {
  char buffer[256];
  // The GNU strerror_r, which may give a text of its own instead of filling the buffer.
  return strerror_r(code, buffer, sizeof buffer);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty() || from == to) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Makes the folders of a picture under OUTDIR. Several threads may make the same folder at
// once, so one that is already there is fine. Gives the errno of the first failure, or 0.
int MakeFolders(const std::string& outdir, const std::string& picture) {
  for (std::size_t slash = picture.find('/'); slash != std::string::npos; slash = picture.find('/', slash + 1)) {
    const std::string folder = outdir + "/" + picture.substr(0, slash);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  }
  return 0;
}

// Cards waiting for the page, whose summary at its top is known only when every program has
// run: they are kept on the disk beside the page, in a file without a name that the system
// removes when it is closed, so that the memory they take does not grow with the class.
class TSpool {
 public:
  explicit TSpool(const std::string& folder) {
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
      // A file system without unnamed files: a named one, removed at once.
      std::string name = folder + "/.vyr-cards-XXXXXX";
      fd = mkostemp(name.data(), O_CLOEXEC);
      if (fd >= 0) unlink(name.c_str());
    }
    if (fd >= 0) {
      file_ = fdopen(fd, "w+");
      if (file_ == nullptr) close(fd);
    }
    if (file_ == nullptr) throw TVyrError("cannot make a temporary file in '" + DisplayPath(folder) + "'", errno);
  }
  TSpool(const TSpool&) = delete;
  TSpool& operator=(const TSpool&) = delete;
  ~TSpool() { std::fclose(file_); }

  void Write(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail();
  }
  // Copies everything written into the page.
  void CopyTo(TSafeFileWriter& page) {
    if (std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0) Fail();
    std::string chunk(64 * 1024, '\0');
    while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), file_)) {
      page.Write(std::string_view(chunk.data(), got));
    }
    if (std::ferror(file_)) Fail();
  }

 private:
  [[noreturn]] static void Fail() { throw TVyrError("cannot keep the cards in a temporary file", errno); }
  std::FILE* file_ = nullptr;
};

// One program after its run: its row and card, and the line that names it on standard
// error when it could not be read or its picture could not be written.
struct TDone {
  TClassOutcome outcome;
  std::string card;
  std::string complaint;
};

class TClassRun {
 public:
  TClassRun(const TClassOptions& options, std::vector<std::string> programs, std::vector<std::string> pictures)
      : options_(options), programs_(std::move(programs)), pictures_(std::move(pictures)) {}

  int Run();

 private:
  void Work();
  TDone Process(std::size_t k) const;
  void Progress(std::size_t done) const;
  std::string Reason(const std::string& path, const TVyrError& e) const;

  const TClassOptions& options_;
  const std::vector<std::string> programs_;
  const std::vector<std::string> pictures_;

  // Workers take the programs in order and may run at most kAhead programs past the oldest
  // one not yet written into the report, so that the finished ones waiting for it stay few
  // whatever the size of the class.
  std::size_t ahead_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  std::size_t taken_ = 0;  // programs whose row is in the report
  std::map<std::size_t, TDone> finished_;
  bool progress_ = false;
};

TDone TClassRun::Process(std::size_t k) const {
  const std::string& path = programs_[k];
  TDone done;
  TClassOutcome& o = done.outcome;
  o.program = DisplayPath(path);
  o.picture = DisplayPath(pictures_[k]);
  o.link = PercentEncodePath(pictures_[k]);

  std::string text;
  try {
    text = ReadProgramFile(path);
  } catch (const TVyrError& e) {
    o.status = TClassStatus::csUnreadable;
    o.picture.clear();
    o.message = e.SystemCode() != 0 ? SystemReason(e.SystemCode()) : "not a regular file";
    done.complaint = "cannot read '" + o.program + "': " + o.message;
    done.card = Card(o, {});
    return done;
  }

  TTextListing listing(text);
  const std::string target = options_.outdir + "/" + pictures_[k];
  try {
    // As if the editor had just been started, the file opened and the run command chosen.
    TErrorList errors;
    TGraphicsState graphics;
    TPicture picture;
    const TRunResult result = RunProgram(listing, errors, graphics, picture);
    o.lines = listing.Count();
    if (result.Failed()) {
      o.status = TClassStatus::csError;
      o.errorText = Cp932ToUtf8(ErrorLine(result));
      o.errorLine = result.line;
      o.message = Cp932ToUtf8(result.message);
    }

    if (const int code = MakeFolders(options_.outdir, pictures_[k]); code != 0) {
      throw TVyrError("cannot make the folder for '" + DisplayPath(target) + "'", code);
    }
    options_.format->write(target, picture.Get());
  } catch (const TVyrError& e) {
    o.status = TClassStatus::csFailed;
    o.message = ReplaceAll(e.what(), target, DisplayPath(target));
    if (e.SystemCode() != 0) o.message.append(": ").append(SystemReason(e.SystemCode()));
  } catch (const std::bad_alloc&) {
    o.status = TClassStatus::csFailed;
    o.message = "out of memory";
  }
  if (o.status == TClassStatus::csFailed) done.complaint = "cannot write '" + DisplayPath(target) + "': " + o.message;

  const std::vector<std::string>& pieces = listing.Pieces();
  done.card = Card(o, std::span(pieces).first(static_cast<std::size_t>(listing.Count())));
  return done;
}

void TClassRun::Work() {
  for (;;) {
    std::size_t k = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return next_ >= programs_.size() || next_ < taken_ + ahead_; });
      if (next_ >= programs_.size()) return;
      k = next_++;
    }
    TDone done;
    try {
      done = Process(k);
    } catch (const std::exception& e) {
      // Only running out of memory gets here; the program is reported, and the others go on.
      done.outcome.program = DisplayPath(programs_[k]);
      done.outcome.status = TClassStatus::csFailed;
      done.outcome.message = e.what();
      done.complaint = "cannot run '" + done.outcome.program + "': " + done.outcome.message;
      done.card = Card(done.outcome, {});
    }
    {
      const std::lock_guard lock(mutex_);
      finished_.emplace(k, std::move(done));
    }
    changed_.notify_all();
  }
}

// "12/40 learner03/house.vyr", cut to the terminal's width so that it never wraps and the
// next line can be written over it.
void TClassRun::Progress(std::size_t done) const {
  if (!progress_) return;
  std::string line = std::to_string(done) + "/" + std::to_string(programs_.size());
  if (done < programs_.size()) line.append(" ").append(DisplayPath(programs_[done]));
  winsize size{};
  const std::size_t width = ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col - 1 : 79;
  // Counting each character outside ASCII as two columns errs on the short side.
  std::size_t columns = 0, cut = 0;
  while (cut < line.size()) {
    std::size_t next = cut;
    const std::size_t wide = utf8::ReadUtf8(line, next) < 0x80 ? 1 : 2;
    if (columns + wide > width) break;
    columns += wide;
    cut = next;
  }
  line.resize(cut);
  std::cerr << "\r\x1b[K" << line << std::flush;
}

// What went wrong with the report or the page, with the paths as a person reads them.
std::string TClassRun::Reason(const std::string& path, const TVyrError& e) const {
  std::string message = ReplaceAll(e.what(), path, DisplayPath(path));
  if (e.SystemCode() != 0) message.append(": ").append(SystemReason(e.SystemCode()));
  return message;
}

int TClassRun::Run() {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs =
      std::min<std::size_t>(options_.jobs > 0 ? static_cast<std::size_t>(options_.jobs) : processors, programs_.size());
  ahead_ = 4 * jobs;
  progress_ = isatty(STDERR_FILENO) != 0;

  std::vector<std::thread> workers;
  workers.reserve(jobs);
  try {
    for (std::size_t t = 0; t < jobs; ++t) workers.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // The system gives fewer threads than asked for: the ones it gave do the work.
    if (workers.empty()) throw TVyrError("cannot start a thread", EAGAIN);
  }

  // The report goes to its file row by row as the programs are taken in order, and the cards
  // to their spools, so that nothing is held for the whole class. A failure is named once
  // every program is done, and the other programs are still done.
  const std::string reportPath = options_.outdir + "/report.csv";
  const std::string pagePath = options_.outdir + "/index.html";
  std::optional<TSafeFileWriter> report;
  std::string reportError, pageError;
  try {
    report.emplace(reportPath);
    report->Write(ReportHeader());
  } catch (const TVyrError& e) {
    reportError = Reason(reportPath, e);
    report.reset();
  }
  // Without --errors-first every card goes to the first spool, in order.
  std::optional<TSpool> firstCards, otherCards;
  try {
    firstCards.emplace(options_.outdir);
    if (options_.errorsFirst) otherCards.emplace(options_.outdir);
  } catch (const TVyrError& e) {
    pageError = Reason(pagePath, e);
    firstCards.reset();
    otherCards.reset();
  }

  TClassSummary summary;
  bool failed = false, errorShown = false;
  Progress(0);
  for (std::size_t k = 0; k < programs_.size(); ++k) {
    TDone done;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return finished_.contains(k); });
      auto node = finished_.extract(k);
      done = std::move(node.mapped());
      taken_ = k + 1;
    }
    changed_.notify_all();

    const TClassOutcome& o = done.outcome;
    summary.Add(o.status);
    if (report) {
      try {
        report->Write(ReportRow(o));
      } catch (const TVyrError& e) {
        reportError = Reason(reportPath, e);
        report.reset();
      }
    }
    if (firstCards) {
      try {
        const bool first = !options_.errorsFirst || o.status != TClassStatus::csOk;
        (first ? *firstCards : *otherCards).Write(done.card);
      } catch (const TVyrError& e) {
        pageError = Reason(pagePath, e);
        firstCards.reset();
        otherCards.reset();
      }
    }
    errorShown |= o.status == TClassStatus::csError;
    if (!done.complaint.empty()) {
      failed = true;
      if (progress_) std::cerr << "\r\x1b[K";
      std::cerr << "vyr-render: " << done.complaint << '\n';
    }
    Progress(k + 1);
  }
  for (std::thread& w : workers) w.join();
  if (progress_) std::cerr << "\r\x1b[K" << std::flush;

  if (report) {
    try {
      report->Commit();
    } catch (const TVyrError& e) {
      reportError = Reason(reportPath, e);
    }
    report.reset();
  }
  if (firstCards) {
    try {
      TSafeFileWriter page(pagePath);
      page.Write(PageStart(summary));
      firstCards->CopyTo(page);
      if (otherCards) otherCards->CopyTo(page);
      page.Write(PageEnd());
      page.Commit();
    } catch (const TVyrError& e) {
      pageError = Reason(pagePath, e);
    }
  }
  for (const auto& [path, error] : {std::pair(&reportPath, &reportError), std::pair(&pagePath, &pageError)}) {
    if (error->empty()) continue;
    failed = true;
    std::cerr << "vyr-render: cannot write '" << DisplayPath(*path) << "': " << *error << '\n';
  }
  return failed ? 2 : errorShown ? 1 : 0;
}

std::string Usage(const std::string& message) { return message + "\nTry 'vyr-render --help'."; }

}  // namespace

int RunClass(const TClassOptions& options) {
  TFoundPrograms found = FindPrograms(options.arguments);
  for (const std::string& folder : found.unreadableFolders) {
    std::cerr << "vyr-render: cannot read the folder " << DisplayPath(folder) << '\n';
  }
  if (found.programs.empty()) {
    if (!found.unreadableFolders.empty()) return 2;
    throw TVyrError(Usage("no program (a file whose name ends in .vyr) found"));
  }
  std::vector<std::string> pictures;
  try {
    pictures = PictureNames(found.programs, options.format->extensions.front());
  } catch (const TVyrError& e) {
    throw TVyrError(Usage(e.what()));
  }
  if (mkdir(options.outdir.c_str(), 0777) != 0 && errno != EEXIST) {
    const int code = errno;
    throw TVyrError("cannot make the folder '" + DisplayPath(options.outdir) + "': " + SystemReason(code), code);
  }
  struct stat info {};
  if (stat(options.outdir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw TVyrError("'" + DisplayPath(options.outdir) + "' is not a folder", ENOTDIR);
  }
  TClassRun run(options, std::move(found.programs), std::move(pictures));
  const int status = run.Run();
  return found.unreadableFolders.empty() ? status : 2;
}

}  // namespace vyr::render
