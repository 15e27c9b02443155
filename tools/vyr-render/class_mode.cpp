// SPDX-License-Identifier: MIT
#include "class_mode.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "archive_reader.h"
#include "card_picture.h"
#include "class_page.h"
#include "class_paths.h"
#include "copies.h"
#include "file_descriptor.h"
#include "file_messages.h"
#include "files.h"
#include "lang.h"
#include "output_folder.h"
#include "picture_diff.h"
#include "reference.h"
#include "roster.h"
#include "utf8.h"

namespace vyr::render {
namespace {

namespace fs = std::filesystem;

using file_msg::SystemReason;

// The reasons of the rows whose entry did not run, as the report and the page give them.
constexpr std::string_view kLinkedFolderReason = "フォルダーへのリンクなので、たどっていません";
constexpr std::string_view kMisnamedReason = "名前が .vyr で終わっていないので、実行していません";
constexpr std::string_view kOutsideReason = "クラスのフォルダーの外を指すリンクなので、読んでいません";
constexpr std::string_view kUnreadableFolderReason = "フォルダーを読めません";
constexpr std::string_view kUtf8Hint = "UTF-8 で保存されたファイルのようです";
constexpr std::string_view kOutsideOutdirReason = "絵の名前が出力フォルダーの外を指すので、読んでいません";

// The model's picture in OUTDIR, for the top of the page.
constexpr std::string_view kModelPicture = "model.png";

// The report's columns after the ones every row has: against the model, and the copies.
constexpr std::string_view kGradeColumns = ",differing_pixels,matches,same_picture,same_listing";

std::string WithoutLineEnd(std::string line) {
  if (line.ends_with("\r\n")) line.resize(line.size() - 2);
  return line;
}

// The row up to its copy groups, which are known only at the end of the run.
std::string RowBeforeGroups(const TClassOutcome& o) {
  std::string row = WithoutLineEnd(ReportRow(o));
  const bool compared = o.differingPixels >= 0;
  row.append(",").append(compared ? std::to_string(o.differingPixels) : "");
  row.append(",").append(compared ? (o.matches ? "yes" : "no") : "");
  return row;
}

std::string GroupCells(const TClassOutcome& o) {
  std::string cells = ",";
  if (o.samePicture > 0) cells.append(std::to_string(o.samePicture));
  cells.append(",");
  if (o.sameListing > 0) cells.append(std::to_string(o.sameListing));
  return cells.append("\r\n");
}

bool RanToAPicture(TClassStatus status) {
  return status == TClassStatus::csOk || status == TClassStatus::csError || status == TClassStatus::csEmpty;
}

// A failure as one line: what could not be done, and the system's reason where it gave one.
std::string FailureText(const TVyrError& e) {
  std::string text = e.what();
  if (e.SystemCode() != 0) text.append(": ").append(SystemReason(e.SystemCode()));
  return text;
}

bool AllWhite(const TSurface& surface) {
  const std::size_t size = static_cast<std::size_t>(surface.Width()) * surface.Height() * 3;
  const std::uint8_t* data = surface.Data();
  return std::all_of(data, data + size, [](std::uint8_t b) { return b == 0xFF; });
}

// Opens a program that is a link only where the link, and every link after it, stays under
// the folder: the system resolves it with no way out by ".." or by an absolute target.
// Gives the descriptor, or -1 with errno (EXDEV for a way out).
int OpenBeneath(const std::string& folder, const std::string& relative) {
  const TFileDescriptor base(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base.IsOpen()) return -1;
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = syscall(SYS_openat2, base.Get(), relative.c_str(), &how, sizeof how);
  if (fd >= 0 || errno != ENOSYS) return static_cast<int>(fd);
  // A kernel without openat2: the target as the system resolves it must lie under the folder.
  char real[PATH_MAX], top[PATH_MAX];
  if (realpath((folder + "/" + relative).c_str(), real) == nullptr) return -1;
  if (realpath(folder.c_str(), top) == nullptr) return -1;
  const std::string_view inside(real), root(top);
  if (!inside.starts_with(root) || (inside.size() > root.size() && inside[root.size()] != '/' && root != "/")) {
    errno = EXDEV;
    return -1;
  }
  return open(real, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// One entry of the class, as it is known before anything runs.
struct TEntry {
  TFoundEntry found;
  std::string picture;  // relative to OUTDIR, for a program
  std::string card;     // its card's picture, empty when the name would be too long
  TRosterMark rosterMark = TRosterMark::rmNoRoster;
  std::vector<std::string> learners;
  // With a model: the diff picture and its card's picture, each empty when its name would be
  // too long.
  std::string diff, diffCard;
};

// One entry after it was read, run and saved: its row and card, and the line that names it
// on standard error when it could not be read or its picture could not be written.
struct TDone {
  TClassOutcome outcome;
  std::string card;
  std::string complaint;
  // What the copies are found by; none for an entry left out of them.
  std::optional<TContentKey> pictureKey, listingKey;
};

// Cards waiting for the page, whose summary at its top is known only when every program has
// run: they are kept on the disk, in a file without a name that the system removes when it
// is closed, so that the memory they take does not grow with the class.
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
    if (file_ == nullptr) throw TVyrError("cannot make a temporary file for the page", errno);
  }
  TSpool(const TSpool&) = delete;
  TSpool& operator=(const TSpool&) = delete;
  ~TSpool() { std::fclose(file_); }

  // Gives where the text begins in the spool.
  std::uint64_t Write(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail();
    const std::uint64_t at = size_;
    size_ += text.size();
    return at;
  }
  // Once everything is written: a text written at `at`, of `length` bytes.
  std::string Read(std::uint64_t at, std::size_t length) {
    if (!flushed_) {
      if (std::fflush(file_) != 0) Fail();
      flushed_ = true;
    }
    std::string text(length, '\0');
    for (std::size_t got = 0; got < length;) {
      const ssize_t n = pread(fileno(file_), text.data() + got, length - got, static_cast<off_t>(at + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Fail();
      got += static_cast<std::size_t>(n);
    }
    return text;
  }

 private:
  [[noreturn]] static void Fail() {
    throw TVyrError("cannot keep the report and the cards in a temporary file", errno);
  }
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  bool flushed_ = false;
};

// A new file of the run written as it is made, buffered; in the staging folder, where no
// earlier file is in the way, so it needs no replacing.
class TStreamFile {
 public:
  TStreamFile(TOutputFolder& folder, const std::string& relative)
      : folder_(folder),
        relative_(relative),
        shown_("cannot write '" + DisplayPath(folder.Outdir()) + "/" + relative + "'"),
        file_(open(folder.PathOf(relative).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)) {
    if (!file_.IsOpen()) throw TVyrError(shown_, errno);
  }
  void Write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= 64 * 1024) Flush();
  }
  void Close() {
    Flush();
    if (!file_.Close()) throw TVyrError(shown_, errno);
    folder_.AddFile(relative_);
  }

 private:
  void Flush() {
    if (!WriteAll(file_.Get(), buffer_)) throw TVyrError(shown_, errno);
    buffer_.clear();
  }
  TOutputFolder& folder_;
  std::string relative_, shown_;
  TFileDescriptor file_;
  std::string buffer_;
};

// The report's rows and the page's cards, kept in their spools as the entries are taken in
// order, until the end of the run: only then are the copy groups and the summary at the
// page's top known, and the cards' order when it depends on the counts. The spools keep the
// memory the cards and rows take from growing with the class; what stays in memory is each
// entry's outcome, which the summary lists anyway, and where its row and card lie. A failure
// is kept to be named once every entry is done, and the other entries are still done.
class TClassOutputs {
 public:
  TClassOutputs(TOutputFolder& folder, const TClassOptions& options, const TReference* reference)
      : folder_(folder), options_(options) {
    try {
      rows_.emplace(folder_.Staging());
      cards_.emplace(folder_.Staging());
      if (reference != nullptr) {
        const std::vector<std::uint8_t> model = EncodePng(reference->picture);
        folder_.WriteFile(std::string(kModelPicture),
                          std::string_view(reinterpret_cast<const char*>(model.data()), model.size()));
      }
    } catch (const TVyrError& e) {
      Fail(e);
    }
  }

  void Add(TDone&& done) {
    if (!rows_) return;
    try {
      const TClassOutcome& o = done.outcome;
      const std::string row = RowBeforeGroups(o);
      rowAt_.push_back({rows_->Write(row), row.size()});
      cardAt_.push_back({cards_->Write(done.card), done.card.size()});
      samePicture_.Add(o.index, done.pictureKey);
      sameListing_.Add(o.index, done.listingKey);
      outcomes_.push_back(std::move(done.outcome));
    } catch (const TVyrError& e) {
      Fail(e);
    }
  }

  // Writes the report and the page; gives the first failure, empty when all was written.
  std::string Finish(TClassSummary& summary) {
    if (!rows_) return failure_;
    try {
      Group(summary);
      TStreamFile report(folder_, "report.csv");
      report.Write(WithoutLineEnd(ReportHeader()));
      report.Write(kGradeColumns);
      report.Write("\r\n");
      for (std::size_t k = 0; k < outcomes_.size(); ++k) {
        report.Write(rows_->Read(rowAt_[k].at, rowAt_[k].length));
        report.Write(GroupCells(outcomes_[k]));
      }
      report.Close();

      const std::vector<std::size_t> order = CardOrder();
      summary.rows.clear();
      summary.rows.reserve(order.size());
      for (const std::size_t k : order) summary.rows.push_back(std::move(outcomes_[k]));
      outcomes_.clear();
      TStreamFile page(folder_, "index.html");
      page.Write(PageStart(summary));
      for (std::size_t c = 0; c < order.size(); ++c) {
        const TSpooled& at = cardAt_[order[c]];
        std::string card = cards_->Read(at.at, at.length);
        if (const std::size_t slot = card.find(kGroupSlot); slot != std::string::npos) {
          card.replace(slot, kGroupSlot.size(), GroupMark(summary.rows[c]));
        }
        page.Write(card);
      }
      page.Write(PageEnd());
      page.Close();
    } catch (const TVyrError& e) {
      Fail(e);
    }
    return failure_;
  }

 private:
  struct TSpooled {
    std::uint64_t at = 0;
    std::size_t length = 0;
  };

  void Group(TClassSummary& summary) {
    const auto fill = [&](TCopyGroups& groups, int TClassOutcome::*field,
                          std::vector<std::vector<std::string>>& names) {
      groups.Finish();
      for (TClassOutcome& o : outcomes_) o.*field = groups.GroupOf(o.index);
      names.clear();
      for (const std::vector<std::size_t>& members : groups.Members()) {
        std::vector<std::string>& group = names.emplace_back();
        for (const std::size_t index : members) group.push_back(outcomes_[index].program);
      }
    };
    fill(samePicture_, &TClassOutcome::samePicture, summary.samePictureGroups);
    fill(sameListing_, &TClassOutcome::sameListing, summary.sameListingGroups);
  }

  // The entries in the order of their cards: with --errors-first the ones that did not end
  // well first; by closeness, fewest differing pixels first and the uncompared ones last;
  // the run's order within equals.
  std::vector<std::size_t> CardOrder() const {
    std::vector<std::size_t> order(outcomes_.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    const auto key = [&](std::size_t k) {
      const TClassOutcome& o = outcomes_[k];
      const bool later = options_.errorsFirst && o.status == TClassStatus::csOk;
      const bool closeness = options_.order == TCardOrder::coCloseness;
      const bool uncompared = closeness && o.differingPixels < 0;
      const long pixels = closeness ? o.differingPixels : 0;
      return std::tuple(later, uncompared, pixels, k);
    };
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    return order;
  }

  void Fail(const TVyrError& e) {
    if (failure_.empty()) failure_ = FailureText(e);
    rows_.reset();
    cards_.reset();
  }

  TOutputFolder& folder_;
  const TClassOptions& options_;
  std::optional<TSpool> rows_, cards_;
  std::vector<TSpooled> rowAt_, cardAt_;
  std::vector<TClassOutcome> outcomes_;  // by the entry's place in the run
  TCopyGroups samePicture_, sameListing_;
  std::string failure_;
};

class TClassRun {
 public:
  TClassRun(const TClassOptions& options, const TReference* reference, std::vector<TEntry> entries, std::string common,
            TOutputFolder& folder)
      : options_(options),
        reference_(reference),
        entries_(std::move(entries)),
        common_(std::move(common)),
        folder_(folder) {}

  // Runs every entry and writes the report and the page; false when either could not be
  // written, in which case nothing is to be published.
  bool Run(TClassSummary& summary);
  // A line for the teacher on standard error, with its names escaped.
  void Tell(const std::string& line) const;

 private:
  std::vector<std::thread> StartWorkers();
  void Work();
  // Waits for entry k to be done and gives it, which lets the workers go on past it.
  TDone Take(std::size_t k);
  TDone Process(std::size_t k) const;
  TTextListing RunListing(const std::string& bytes, TClassOutcome& o, TPicture& picture) const;
  void Save(const TEntry& entry, TPicture& picture, TDone& done) const;
  void Compare(const TEntry& entry, const TSurface& picture, TClassOutcome& o) const;
  void FindCopies(const TSurface& picture, std::span<const std::string> listing, TDone& done) const;
  std::optional<std::string> Read(std::size_t k, TDone& done) const;
  TDone NotRun(std::size_t k) const;
  void Progress(std::size_t done) const;

  const TClassOptions& options_;
  const TReference* const reference_;  // the model answer; null for none
  const std::vector<TEntry> entries_;
  const std::string common_;  // the programs' common folder, beneath which links may lead
  TOutputFolder& folder_;

  // Workers take the entries in order and may run at most ahead_ entries past the oldest one
  // not yet written into the report, so that the finished ones waiting for it stay few
  // whatever the size of the class.
  std::size_t ahead_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  std::size_t taken_ = 0;  // entries whose row is in the report
  std::map<std::size_t, TDone> finished_;
  bool progress_ = false;
};

void TClassRun::Tell(const std::string& line) const {
  if (progress_) std::cerr << "\r\x1b[K";
  std::cerr << "vyr-render: " << EscapeControls(line) << '\n';
}

// A row for what was met under a FOLDER and is shown without being run.
TDone TClassRun::NotRun(std::size_t k) const {
  const TFoundEntry& found = entries_[k].found;
  TDone done;
  TClassOutcome& o = done.outcome;
  o.index = k;
  o.program = DisplayPath(found.path);
  o.rosterMark = entries_[k].rosterMark;
  o.learners = entries_[k].learners;
  switch (found.kind) {
    case TEntryKind::ekUnreadableFolder:
      o.status = TClassStatus::csUnreadable;
      o.message = std::string(kUnreadableFolderReason) + "（" + SystemReason(found.code) + "）";
      done.complaint = "cannot read the folder '" + o.program + "': " + SystemReason(found.code);
      break;
    case TEntryKind::ekLinkedFolder:
      o.status = TClassStatus::csSkipped;
      o.message = kLinkedFolderReason;
      break;
    case TEntryKind::ekUnreadable:
      o.status = TClassStatus::csUnreadable;
      o.message = found.reason;
      done.complaint = "cannot read '" + o.program + "': " + o.message;
      break;
    case TEntryKind::ekSkipped:
      o.status = TClassStatus::csSkipped;
      o.message = found.reason;
      break;
    case TEntryKind::ekMissing:
      o.status = TClassStatus::csMissing;
      o.program = found.path;
      break;
    default:
      o.status = TClassStatus::csSkipped;
      o.message = kMisnamedReason;
      break;
  }
  done.card = Card(o, {});
  return done;
}

// The program's bytes, or nothing with the row saying why: a link is read only where it
// leads to a file under the programs' common folder, and a program larger than the editor
// opens is not run.
std::optional<std::string> TClassRun::Read(std::size_t k, TDone& done) const {
  TClassOutcome& o = done.outcome;
  const TFoundEntry& found = entries_[k].found;
  if (found.bytes) {
    // An archive's program, read and bounded with its archive.
    if (LooksSavedAsUtf8(*found.bytes)) o.hint = kUtf8Hint;
    return *found.bytes;
  }
  const std::string& path = found.path;
  struct stat info {};
  const bool link = lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
  TFileDescriptor file(link ? OpenBeneath(common_, fs::absolute(path).lexically_normal().lexically_relative(common_))
                            : open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  try {
    if (!file.IsOpen()) throw TVyrError(path, errno);
    std::string bytes = ReadProgramBytes(file.Get(), path);
    if (!FitsTheEditor(bytes)) {
      o.picture.clear();
      o.link.clear();
      o.status = TClassStatus::csUnreadable;
      o.message = kTooLargeReason;
      done.complaint = "cannot read '" + o.program + "': larger than the editor opens";
      return std::nullopt;
    }
    if (LooksSavedAsUtf8(bytes)) o.hint = kUtf8Hint;
    return bytes;
  } catch (const TVyrError& e) {
    o.picture.clear();
    o.link.clear();
    if (link && e.SystemCode() == EXDEV) {
      o.status = TClassStatus::csOutside;
      o.message = kOutsideReason;
    } else {
      o.status = TClassStatus::csUnreadable;
      o.message = UnreadableReason(e.SystemCode());
      done.complaint = "cannot read '" + o.program +
                       "': " + (e.SystemCode() != 0 ? SystemReason(e.SystemCode()) : "not a regular file");
    }
    return std::nullopt;
  }
}

TDone TClassRun::Process(std::size_t k) const {
  const TEntry& entry = entries_[k];
  if (entry.found.kind != TEntryKind::ekProgram) return NotRun(k);
  TDone done;
  TClassOutcome& o = done.outcome;
  o.index = k;
  o.program = DisplayPath(entry.found.path);
  o.rosterMark = entry.rosterMark;
  o.learners = entry.learners;
  o.picture = entry.picture;
  o.link = PercentEncodePath(entry.picture);

  const std::optional<std::string> bytes = Read(k, done);
  if (!bytes) {
    done.card = Card(o, {});
    return done;
  }
  TPicture picture;
  const TTextListing listing = RunListing(*bytes, o, picture);
  Save(entry, picture, done);
  const std::vector<std::string>& pieces = listing.Pieces();
  const std::span<const std::string> lines = std::span(pieces).first(static_cast<std::size_t>(listing.Count()));
  FindCopies(picture.Get(), lines, done);
  done.card = Card(o, lines);
  return done;
}

// The keys of the copies: pictures that are empty or equal the model, and listings that
// equal the model's, are everyone's who did the exercise, not copies.
void TClassRun::FindCopies(const TSurface& picture, std::span<const std::string> listing, TDone& done) const {
  const TClassOutcome& o = done.outcome;
  if (!RanToAPicture(o.status)) return;
  if (o.status != TClassStatus::csEmpty && o.differingPixels != 0) done.pictureKey = PictureKey(picture);
  done.listingKey = ListingKey(listing);
  if (reference_ != nullptr && done.listingKey && done.listingKey == reference_->listing) done.listingKey.reset();
}

// The count against the model, and the diff picture with its card's picture beside the
// picture.
void TClassRun::Compare(const TEntry& entry, const TSurface& picture, TClassOutcome& o) const {
  if (entry.diff.empty()) {
    o.differingPixels = DifferingPixels(picture, reference_->picture);
    o.matches = o.differingPixels <= options_.tolerance;
    return;
  }
  const TSurface diff = DiffPicture(picture, reference_->picture, &o.differingPixels);
  o.matches = o.differingPixels <= options_.tolerance;
  const std::vector<std::uint8_t> encoded = EncodeCompactPng(diff);
  folder_.WriteFile(entry.diff, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
  o.diffLink = PercentEncodePath(entry.diff);
  if (entry.diffCard.empty()) return;
  const std::vector<std::uint8_t> card = EncodeCompactPng(CardPicture(diff));
  folder_.WriteFile(entry.diffCard, std::string_view(reinterpret_cast<const char*>(card.data()), card.size()));
  o.diffCardLink = PercentEncodePath(entry.diffCard);
}

// Runs the program as if the editor had just been started, the file opened and the run
// command chosen; gives the listing as the run left it, and the row's status.
TTextListing TClassRun::RunListing(const std::string& bytes, TClassOutcome& o, TPicture& picture) const {
  TTextListing listing(ProgramTextFromBytes(bytes));
  TErrorList errors;
  TGraphicsState graphics;
  const TRunResult result = RunProgram(listing, errors, graphics, picture);
  o.lines = listing.Count();
  if (result.Failed()) {
    o.status = TClassStatus::csError;
    o.errorText = Cp932ToUtf8(ErrorLine(result));
    o.errorLine = result.line;
    o.message = Cp932ToUtf8(result.message);
  } else if (AllWhite(picture.Get())) {
    o.status = TClassStatus::csEmpty;
  }
  return listing;
}

// Writes the picture and its card's picture; a failure makes the row's status.
void TClassRun::Save(const TEntry& entry, TPicture& picture, TDone& done) const {
  TClassOutcome& o = done.outcome;
  try {
    const std::vector<std::uint8_t> encoded = options_.format->encode(picture.Get());
    folder_.WriteFile(entry.picture, std::string_view(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
    if (!entry.card.empty()) {
      const std::vector<std::uint8_t> card = EncodePngInRuns(CardPicture(picture.Get()));
      folder_.WriteFile(entry.card, std::string_view(reinterpret_cast<const char*>(card.data()), card.size()));
      o.cardLink = PercentEncodePath(entry.card);
    }
    if (reference_ != nullptr && RanToAPicture(o.status)) Compare(entry, picture.Get(), o);
  } catch (const TVyrError& e) {
    // A row without its picture is compared with nothing.
    o.status = TClassStatus::csFailed;
    o.cardLink.clear();
    o.differingPixels = -1;
    o.diffLink.clear();
    o.diffCardLink.clear();
    o.message = FailureText(e);
    done.complaint = o.message;
  } catch (const std::bad_alloc&) {
    o.status = TClassStatus::csFailed;
    o.cardLink.clear();
    o.differingPixels = -1;
    o.diffLink.clear();
    o.diffCardLink.clear();
    o.message = "out of memory";
    done.complaint = "cannot save the picture of '" + o.program + "': out of memory";
  }
}

void TClassRun::Work() {
  for (;;) {
    std::size_t k = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return next_ >= entries_.size() || next_ < taken_ + ahead_; });
      if (next_ >= entries_.size()) return;
      k = next_++;
    }
    TDone done;
    try {
      done = Process(k);
    } catch (const std::exception& e) {
      // Only running out of memory gets here; the program is reported, and the others go on.
      done.outcome.index = k;
      done.outcome.program = DisplayPath(entries_[k].found.path);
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
  std::string line = std::to_string(done) + "/" + std::to_string(entries_.size());
  if (done < entries_.size()) line.append(" ").append(EscapeControls(DisplayPath(entries_[done].found.path)));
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

std::vector<std::thread> TClassRun::StartWorkers() {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t jobs =
      std::min<std::size_t>(options_.jobs > 0 ? static_cast<std::size_t>(options_.jobs) : processors, entries_.size());
  ahead_ = 4 * jobs;
  std::vector<std::thread> workers;
  workers.reserve(jobs);
  try {
    for (std::size_t t = 0; t < jobs; ++t) workers.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // The system gives fewer threads than asked for: the ones it gave do the work.
    if (workers.empty()) throw TVyrError("cannot start a thread", EAGAIN);
  }
  return workers;
}

TDone TClassRun::Take(std::size_t k) {
  TDone done;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_.contains(k); });
    auto node = finished_.extract(k);
    done = std::move(node.mapped());
    taken_ = k + 1;
  }
  changed_.notify_all();
  return done;
}

bool TClassRun::Run(TClassSummary& summary) {
  progress_ = isatty(STDERR_FILENO) != 0;
  std::vector<std::thread> workers = StartWorkers();
  TClassOutputs outputs(folder_, options_, reference_);
  Progress(0);
  for (std::size_t k = 0; k < entries_.size(); ++k) {
    TDone done = Take(k);
    summary.Add(done.outcome.status);
    if (!done.complaint.empty()) Tell(done.complaint);
    outputs.Add(std::move(done));
    Progress(k + 1);
  }
  for (std::thread& w : workers) w.join();
  if (progress_) std::cerr << "\r\x1b[K" << std::flush;

  const std::string failure = outputs.Finish(summary);
  if (failure.empty()) return true;
  Tell(failure);
  return false;
}

// "12 entries: 8 ok, 2 error, 1 empty, 1 skipped; the page: out/index.html"
std::string SummaryLine(const TClassSummary& summary, const std::string& page) {
  constexpr TClassStatus kOrder[] = {TClassStatus::csOk,         TClassStatus::csError,   TClassStatus::csEmpty,
                                     TClassStatus::csUnreadable, TClassStatus::csSkipped, TClassStatus::csOutside,
                                     TClassStatus::csFailed,     TClassStatus::csMissing};
  std::string line = std::to_string(summary.programs) + (summary.programs == 1 ? " entry" : " entries");
  const char* between = ": ";
  for (const TClassStatus status : kOrder) {
    const int count = summary.counts[static_cast<int>(status)];
    if (count == 0) continue;
    line.append(between).append(std::to_string(count)).append(" ").append(StatusWord(status));
    between = ", ";
  }
  return line + "; the page: " + page;
}

std::string RunTime(std::time_t when) { return LocalTimeText(when, "%Y-%m-%d %H:%M"); }

// Whether a picture's name, relative to OUTDIR, names a file under it: names from an
// archive's entries are checked before they become names, and again here, once made.
bool StaysBelow(const std::string& picture) {
  if (picture.empty() || picture.front() == '/') return false;
  for (std::size_t start = 0;;) {
    const std::size_t slash = picture.find('/', start);
    const std::string_view part =
        std::string_view(picture).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

// The name a learner's hand-in is known by below the common folder: its top-level folder,
// or for a file right in it, its name without ".vyr" and what a misnamed one has after it.
std::string HandInName(const std::string& path, const std::string& common) {
  const std::string relative = fs::absolute(fs::path(path)).lexically_normal().lexically_relative(common).string();
  const std::size_t slash = relative.find('/');
  if (slash != std::string::npos) return DisplayPath(relative.substr(0, slash));
  std::string name = relative;
  for (std::size_t end = name.size(); end >= 4; --end) {
    if (HasProgramExtension(std::string_view(name).substr(0, end))) {
      name.resize(end - 4);
      break;
    }
  }
  return DisplayPath(name);
}

// Each entry marked with its learner, and a row for each learner with none.
void MatchRoster(const TRoster& roster, const std::string& common, std::vector<TEntry>& entries) {
  std::vector<bool> handedIn(roster.Lines().size(), false);
  for (TEntry& entry : entries) {
    const std::vector<std::size_t> learners = roster.Match(HandInName(entry.found.path, common));
    entry.rosterMark = learners.empty()      ? TRosterMark::rmNobody
                       : learners.size() > 1 ? TRosterMark::rmTie
                                             : TRosterMark::rmLearner;
    for (const std::size_t k : learners) {
      handedIn[k] = true;
      entry.learners.push_back(roster.Lines()[k]);
    }
  }
  for (std::size_t k = 0; k < handedIn.size(); ++k) {
    if (handedIn[k]) continue;
    TEntry missing;
    missing.found.path = roster.Lines()[k];
    missing.found.kind = TEntryKind::ekMissing;
    missing.rosterMark = TRosterMark::rmLearner;
    missing.learners = {roster.Lines()[k]};
    entries.push_back(std::move(missing));
  }
}

// With a model, every entry has two more files, and OUTDIR the model's picture: none of them
// may be another's.
void CheckModelNames(const std::vector<TEntry>& entries) {
  std::map<std::string_view, std::string_view> owner;
  const std::string modelPath;
  owner.emplace(kModelPicture, modelPath);
  const auto claim = [&](const std::string& name, const std::string& program) {
    if (name.empty()) return;
    const auto [it, added] = owner.emplace(name, program);
    if (added) return;
    const std::string other = it->second.empty() ? "the model answer" : "'" + DisplayPath(it->second) + "'";
    throw TClassUsageError(other + " and '" + DisplayPath(program) + "' would both give the picture '" +
                           DisplayPath(name) + "'");
  };
  for (const TEntry& entry : entries) {
    for (const std::string* name : {&entry.picture, &entry.card, &entry.diff, &entry.diffCard}) {
      claim(*name, entry.found.path);
    }
  }
}

// The entries with their pictures' names; throws TClassUsageError for what the command line
// gets wrong.
std::vector<TEntry> Entries(const TClassOptions& options, const TReference* reference,
                            std::vector<std::string>& programFolders, std::string& common) {
  std::vector<TFoundEntry> found = FindPrograms(options.arguments);
  // The model answer may lie among the learners' programs, in the class's folder: it is the
  // model, not a learner's program.
  if (reference != nullptr && reference->inode != 0) {
    std::erase_if(found, [&](const TFoundEntry& f) {
      struct stat info {};
      return f.kind == TEntryKind::ekProgram && stat(f.path.c_str(), &info) == 0 && info.st_dev == reference->device &&
             info.st_ino == reference->inode;
    });
  }
  if (found.empty()) throw TClassUsageError("no program (a file whose name ends in .vyr) found");
  std::vector<std::string> programs;
  std::vector<std::string> everything;
  for (const TFoundEntry& f : found) {
    if (f.kind == TEntryKind::ekProgram) programs.push_back(f.path);
    // An archive's entries lie in no folder of the disk, and one that is not run may have a
    // name that leads out of its archive's: the archive's folder stands for them all below.
    if (f.bytes || !f.reason.empty()) continue;
    everything.push_back(f.path);
    const std::string parent = fs::path(f.path).parent_path().string();
    programFolders.push_back(parent.empty() ? "." : parent);
  }
  for (const std::string& argument : options.arguments) {
    struct stat info {};
    if (stat(argument.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      programFolders.push_back(argument);
      everything.push_back(argument + "/x");  // a name inside it, whose folder is the argument
    } else if (IsArchiveName(argument)) {
      const std::string parent = fs::path(argument).parent_path().string();
      programFolders.push_back(parent.empty() ? "." : parent);
      everything.push_back(ArchiveFolder(argument) + "/x");
    }
  }
  common = CommonFolder(everything);
  std::vector<std::string> pictures;
  try {
    pictures = PictureNames(programs, options.format->extensions.front());
  } catch (const TVyrError& e) {
    throw TClassUsageError(e.what());
  }
  std::vector<TEntry> entries;
  std::size_t p = 0;
  for (const TFoundEntry& f : found) {
    TEntry entry;
    entry.found = f;
    if (f.kind == TEntryKind::ekProgram) {
      entry.picture = pictures[p++];
      if (!StaysBelow(entry.picture)) {
        entry.found.kind = TEntryKind::ekSkipped;
        entry.found.reason = kOutsideOutdirReason;
        entry.picture.clear();
        entries.push_back(std::move(entry));
        continue;
      }
      const std::string card = CardPictureName(entry.picture, options.format->extensions.front());
      const std::size_t slash = card.rfind('/');
      // A name near the system's limit has its picture without a card picture of its own.
      const auto fits = [&](const std::string& name) {
        return name.size() - (slash == std::string::npos ? 0 : slash + 1) <= NAME_MAX;
      };
      if (fits(card)) entry.card = card;
      if (reference != nullptr) {
        const std::string_view extension = options.format->extensions.front();
        if (std::string diff = DiffPictureName(entry.picture, extension); fits(diff)) entry.diff = std::move(diff);
        if (std::string diffCard = DiffCardPictureName(entry.picture, extension);
            fits(diffCard) && !entry.diff.empty()) {
          entry.diffCard = std::move(diffCard);
        }
      }
    }
    entries.push_back(std::move(entry));
  }
  if (!options.roster.empty()) MatchRoster(TRoster::ReadFile(options.roster), common, entries);
  if (reference != nullptr) CheckModelNames(entries);
  return entries;
}

}  // namespace

std::string UnreadableReason(int code) {
  switch (code) {
    case 0:
    case EISDIR: return "普通のファイルではありません";
    case EACCES: return "読む権限がありません";
    case ENOENT: return "ファイルがありません";
    case EIO: return "読み込み中にエラーが起きました（" + SystemReason(code) + "）";
    default: return "ファイルを読めません（" + SystemReason(code) + "）";
  }
}

int RunClass(const TClassOptions& options) {
  const std::time_t start = std::time(nullptr);
  std::optional<TReference> reference;
  if (!options.reference.empty()) reference = LoadReference(options.reference);
  const TReference* model = reference ? &*reference : nullptr;
  std::vector<std::string> programFolders;
  std::string common;
  std::vector<TEntry> entries = Entries(options, model, programFolders, common);
  std::vector<std::string> ownNames = {"report.csv", "index.html"};
  if (model != nullptr) ownNames.emplace_back(kModelPicture);
  for (const TEntry& entry : entries) {
    for (const std::string* name : {&entry.picture, &entry.card, &entry.diff, &entry.diffCard}) {
      if (!name->empty()) ownNames.push_back(*name);
    }
  }

  TOutputFolder folder(options.outdir, programFolders, start);
  TClassSummary summary;
  summary.runTime = RunTime(start);
  summary.onePerPage = options.onePerPage;
  summary.kept = folder.Plan(ownNames);
  if (model != nullptr) {
    summary.modelLink = PercentEncodePath(kModelPicture);
    summary.modelName = DisplayPath(model->path);
    summary.tolerance = options.tolerance;
  }
  TClassRun run(options, model, std::move(entries), common, folder);
  const std::string outdir = DisplayPath(options.outdir);
  if (!run.Run(summary)) {
    run.Tell("nothing published: '" + outdir + "' is left as it was");
    return 2;
  }
  try {
    folder.Publish();
  } catch (const TVyrError& e) {
    for (const std::string& note : folder.Notes()) run.Tell(note);
    run.Tell(FailureText(e));
    run.Tell("nothing published: '" + outdir + "' is left as it was");
    return 2;
  }
  for (const std::string& note : folder.Notes()) run.Tell(note);
  for (const std::string& kept : summary.kept) run.Tell("changed since the last run, kept: " + kept);
  const std::string page = outdir + (outdir.ends_with('/') ? "" : "/") + "index.html";
  run.Tell(SummaryLine(summary, page));
  const auto count = [&](TClassStatus status) { return summary.counts[static_cast<int>(status)]; };
  if (count(TClassStatus::csUnreadable) > 0 || count(TClassStatus::csFailed) > 0) return 2;
  return count(TClassStatus::csError) > 0 ? 1 : 0;
}

}  // namespace vyr::render
