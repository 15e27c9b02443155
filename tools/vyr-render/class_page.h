// SPDX-License-Identifier: MIT
// What the class mode tells the teacher: one row of report.csv and one card of index.html
// for each program, and the page around the cards.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "types.h"

namespace vyr::render {

// What became of one entry of the class: ran to its end (ok), stopped at an error, ran but
// drew nothing (empty), could not be read, was found but not run (skipped: a link to a folder,
// a misnamed hand-in), is a link that leads out of the class's folder (outside), or its
// picture could not be saved (failed); or a learner of the roster who handed nothing in
// (missing), which is a row and a card but no entry of the class.
enum class TClassStatus { csOk, csError, csEmpty, csUnreadable, csSkipped, csOutside, csFailed, csMissing };
inline constexpr int kClassStatusCount = 8;

// The status as report.csv writes it: "ok", "error", "empty", "unreadable", "skipped",
// "outside", "failed", "missing".
std::string_view StatusWord(TClassStatus status);

// How a card stands to the roster (--roster): no roster given, its learner's, the learners'
// of two same names at once, or no learner's.
enum class TRosterMark { rmNoRoster, rmLearner, rmTie, rmNobody };

// One program of the class after its run. Texts are UTF-8.
struct TClassOutcome {
  std::string program;  // the path as given or found, for a person (see DisplayPath)
  std::string picture;  // relative to OUTDIR, for a person; empty for an unreadable program
  std::string link;     // the picture's link, percent-encoded
  TClassStatus status = TClassStatus::csOk;
  int lines = 0;          // lines of the normalised listing
  int errorLine = 0;      // the error's line number, 0 for none
  std::string errorText;  // the error window's line, as it shows it
  std::string message;    // the error's message; for the entries that did not run, the reason
  std::string cardLink;   // the card's own reduced picture, percent-encoded; empty: the card shows link
  std::string hint;       // a note for the teacher on the card, such as a file that looks like UTF-8
  std::size_t index = 0;  // the entry's place in the run, from 0; its card's anchor is "c<index>"
  TRosterMark rosterMark = TRosterMark::rmNoRoster;
  std::vector<std::string> learners;  // the roster's lines of its learner, two or more for a tie

  // Against a model answer (--reference), for a program that ran: the pixels whose colour
  // differs from the model's (-1: not compared) and whether that is within the tolerance.
  long differingPixels = -1;
  bool matches = false;
  std::string diffLink;      // the diff picture, percent-encoded; empty when not compared
  std::string diffCardLink;  // its reduced picture for the card, percent-encoded
  // Groups of programs with the same picture, or the same listing once REM lines are left
  // out, numbered from 1; 0 for none.
  int samePicture = 0;
  int sameListing = 0;
};

// The diff picture beside a learner's picture, against the model's. A pixel is drawn when it
// is not white, the ground of every picture. The three strong colours are far from what a
// dimmed pixel can be, and tell apart for a reader who mixes up red and green: red and blue
// differ in lightness as well as in hue, and the orange is the lightest of the three.
inline constexpr TColor kDiffWhite = MakeColor(255, 255, 255);
inline constexpr TColor kDiffMissing = MakeColor(220, 0, 0);  // drawn in the model, white in the learner's
inline constexpr TColor kDiffExtra = MakeColor(0, 70, 230);   // drawn in the learner's, white in the model
inline constexpr TColor kDiffOther = MakeColor(255, 160, 0);  // drawn in both, in different colours

// Where both colours are equal, the learner's pixel three quarters of the way to white, so
// that the picture is still there to see but gives way to the differences.
constexpr TColor DiffDimmed(TColor c) {
  const auto dim = [](std::uint8_t v) { return static_cast<std::uint8_t>((v + 3 * 255) / 4); };
  return MakeColor(dim(RedOf(c)), dim(GreenOf(c)), dim(BlueOf(c)));
}

// One pixel of the diff picture, from the model's pixel and the learner's.
constexpr TColor DiffPixel(TColor model, TColor learner) {
  if (model == learner) return DiffDimmed(learner);
  if (learner == kDiffWhite) return kDiffMissing;
  if (model == kDiffWhite) return kDiffExtra;
  return kDiffOther;
}

// A field as RFC 4180 writes it: quoted, with its double quotes doubled, only when it holds
// a comma, a double quote, a carriage return or a line feed. A field that begins with "=",
// "+", "-", "@", a tab or a carriage return is given a leading apostrophe first, so that no
// spreadsheet takes it for a formula; a script drops one leading apostrophe to get it back.
std::string CsvField(std::string_view text);

// report.csv begins with a byte-order mark and this header; every line ends in "\r\n".
std::string ReportHeader();
// The row of an entry that was not run (unreadable, skipped, outside) leaves picture, lines
// and error_line empty; its message is the reason, or the status's own note when none is given.
std::string ReportRow(const TClassOutcome& outcome);

// Text for HTML, element content or attribute value alike: "&", "<", ">", '"' and "'" as
// character references, and control characters, which HTML does not allow, as their
// visible control pictures.
std::string EscapeHtml(std::string_view utf8);

// The counts of the summary line.
struct TClassSummary {
  int programs = 0;
  int ran = 0;                                  // ok and error
  int errors = 0;                               // error
  int failures = 0;                             // unreadable and failed
  std::array<int, kClassStatusCount> counts{};  // the entries of each status, by its value
  std::string runTime;                          // when the run started, local time, "YYYY-MM-DD HH:MM"
  std::vector<std::string> kept;                // files the teacher changed, kept: "report.csv → report-….csv"
  // The model answer, when one is given: its picture in OUTDIR (percent-encoded), its name
  // as given for a person, and the tolerance.
  std::string modelLink;
  std::string modelName;
  int tolerance = 0;
  // The programs of each group (their paths for a person), group 1 first.
  std::vector<std::vector<std::string>> samePictureGroups, sameListingGroups;
  // Every row in the order of the cards, for the overview at the page's top.
  std::vector<TClassOutcome> rows;
  bool onePerPage = false;  // the print style gives each learner a sheet of their own
  void Add(TClassStatus status);
};

// Lines first to last of a listing, numbered from 1.
struct TLineRange {
  int first = 1;
  int last = 0;
  friend bool operator==(const TLineRange&, const TLineRange&) = default;
};

// The lines of a listing of count lines that a card shows, at most 300 of them: the start,
// and, for a failing line past the first screen of the card, the 20 lines around it (10
// before, 9 after), which end the shown part so that the card opens on them.
std::vector<TLineRange> ShownLines(int count, int errorLine);

// The page up to the first card, with the summary; the cards follow, then PageEnd().
std::string PageStart(const TClassSummary& summary);
// A card: the picture (the card's own picture linked to the whole one, or the whole one), the
// path, the status, the hint, the error line, and the lines of the normalised listing (code
// page 932) that ShownLines gives, with line numbers, the failing line marked and a note for
// each part left out.
std::string Card(const TClassOutcome& outcome, std::span<const std::string> listing);
std::string PageEnd();

// Each card holds this once, where its group marks go: the groups are known only when every
// program has run, after the card was made, so the page's writer puts GroupMark in its place.
inline constexpr std::string_view kGroupSlot = "<!--vyr:group-->";
// The marks of the groups a card belongs to; empty for none.
std::string GroupMark(const TClassOutcome& outcome);

}  // namespace vyr::render
