// SPDX-License-Identifier: MIT
// vyr-render as only the tests build it, with a way into a class run's publishing:
//   VYR_TEST_KILL=STEP        the run is killed by SIGKILL at that step, as a power cut would
//                             stop it (steps as TOutputFolder::stepSeam names them)
//   VYR_TEST_FAIL=link,exchange
//                             hard links and the one-step exchange fail as on a file system
//                             that has none (FAT)
// The program itself never reads these.
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "output_folder.h"

namespace {

std::string killAt, failing;

bool Listed(std::string_view list, std::string_view step) {
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(',', start);
    if (end == std::string_view::npos) end = list.size();
    if (list.substr(start, end - start) == step) return true;
    start = end + 1;
  }
  return false;
}

int Seam(std::string_view step) {
  if (step == killAt) kill(getpid(), SIGKILL);
  if (!Listed(failing, step)) return 0;
  // What a FAT file system gives for a hard link and for an exchange.
  return step == "link" ? EPERM : EINVAL;
}

// Set before main, so that every run of this build has it from its start.
const bool kInstalled = [] {
  const char* stop = getenv("VYR_TEST_KILL");
  const char* fail = getenv("VYR_TEST_FAIL");
  if (stop == nullptr && fail == nullptr) return false;
  killAt = stop != nullptr ? stop : "";
  failing = fail != nullptr ? fail : "";
  vyr::render::TOutputFolder::stepSeam = Seam;
  return true;
}();

}  // namespace
