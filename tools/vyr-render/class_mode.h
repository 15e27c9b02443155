// SPDX-License-Identifier: MIT
// The class mode: every program of a class run on its own, its picture saved under OUTDIR,
// and a report and a page over them all.
#pragma once

#include <string>
#include <vector>

#include "picture_files.h"
#include "types.h"

namespace vyr::render {

// The order of the cards on the page; the report keeps the run's order whatever it is.
enum class TCardOrder {
  coRun,        // the run's order: the arguments in turn, each FOLDER in natural order
  coCloseness,  // fewest pixels differing from the model first, the entries that did not run last
};

struct TClassOptions {
  std::string outdir;
  int jobs = 0;                        // programs run at once; 0 for one per processor
  bool errorsFirst = false;            // the page shows the cards with an error or a failure first
  std::vector<std::string> arguments;  // programs, folders and archives, in order
  std::string roster;                  // the roster's file; empty for none (see roster.h)
  // The pictures' format; each picture is given its first extension.
  const TPictureFormat* format = PictureFormatOfWord("png");
  std::string reference;  // the model answer (a .vyr program, a PNG or a BMP); empty for none
  int tolerance = 0;      // a picture matches the model when at most this many pixels differ
  TCardOrder order = TCardOrder::coRun;
  bool onePerPage = false;  // the page prints each learner's card on a sheet of its own
};

// What the command line gets wrong, for the caller to answer as it answers its own usage errors.
class TClassUsageError : public TVyrError {
 public:
  using TVyrError::TVyrError;
};

// Runs the class into a new output beside OUTDIR, puts it in OUTDIR's place in one step and
// gives the exit status: 2 when an entry could not be read (a program, a folder) or a picture
// could not be written (each named on standard error), or when the report, the page or the
// output could not be written, in which case OUTDIR is left as it was; else 1 when some
// program showed an error, else 0. Ends with a summary line on standard error. Throws, before
// anything runs, TClassUsageError for no program or two programs for one picture, and
// TVyrError for an OUTDIR the run may not take (see TOutputFolder). A model answer that cannot
// be taken (see LoadReference) is a TClassUsageError too, before anything runs.
int RunClass(const TClassOptions& options);

// Why a program could not be read, in Japanese, for its row and its card: the system's errno,
// or 0 for a file that is not a regular one. Standard error keeps the system's own words.
std::string UnreadableReason(int code);

}  // namespace vyr::render
