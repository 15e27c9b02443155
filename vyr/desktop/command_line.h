// SPDX-License-Identifier: MIT
// The command line of vyr, read before the toolkit starts, so that --help and --version
// answer without a display: at most one program file to open, the two answering options,
// and the toolkit's own options, which are left for the toolkit.
#pragma once

#include <optional>
#include <ostream>
#include <string>

struct TCommandLine {
  // The program file to open once the windows are up, as given.
  std::optional<std::string> file;
  // Set when the program is to end at once with this status: 0 after --help or --version,
  // 2 after a usage error (one line on the error stream).
  std::optional<int> exitStatus;
};

TCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
