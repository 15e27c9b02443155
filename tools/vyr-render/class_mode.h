// SPDX-License-Identifier: MIT
// The class mode: every program of a class run on its own, its picture saved under OUTDIR,
// and a report and a page over them all.
#pragma once

#include <string>
#include <vector>

#include "picture_files.h"

namespace vyr::render {

struct TClassOptions {
  std::string outdir;
  int jobs = 0;                        // programs run at once; 0 for one per processor
  bool errorsFirst = false;            // the page shows the cards with an error or a failure first
  std::vector<std::string> arguments;  // programs and folders, in order
  // The pictures' format; each picture is given its first extension.
  const TPictureFormat* format = PictureFormatOfWord("png");
};

// Runs the class and gives the exit status: 2 when a program could not be read or a picture,
// the report or the page could not be written (each such file named on standard error),
// else 1 when some program showed an error, else 0. Throws TVyrError, before anything runs,
// for what the command line gets wrong: no program, two programs for one picture, an OUTDIR
// that cannot be made.
int RunClass(const TClassOptions& options);

}  // namespace vyr::render
