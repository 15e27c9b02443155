// SPDX-License-Identifier: MIT
// A program run as a user runs it from a shell, without the shell: its arguments reach it as
// they are, whatever they hold, and its exit status, both output streams and its peak memory
// come back to the test.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ordinary_user.h"
#include "scratch_folder.h"

namespace vyr::testing {

struct TCommandOptions {
  std::string input;     // the bytes of its standard input
  std::string folder;    // the folder it starts in; the test's current one when empty
  bool asActor = false;  // run as the acting user (ordinary_user.h): nobody under the superuser
};

struct TCommandResult {
  int status = -1;  // its exit status; -1 when a signal ended it or there was no child
  std::string out;  // its standard output
  std::string err;  // its standard error
  long peakKb = 0;  // its largest resident size, in kilobytes
};

// The statuses of a child that could not make itself ready, before the program ran.
constexpr int kCannotRedirect = 120;
constexpr int kCannotBecomeActor = 121;
constexpr int kCannotExecute = 122;
constexpr int kCannotEnterFolder = 123;

// The streams are kept in files of a folder of their own, so that the folders a test looks
// into hold only what the program made. The child is forked from the test, and a child is
// charged with what its parent held at the fork: a test that measures the peak frees its own
// large buffers first.
inline TCommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                                 const TCommandOptions& options = {}) {
  const TScratchFolder streams;
  const std::string in = streams / "in", out = streams / "out", err = streams / "err";
  WriteBytes(in, options.input);
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int inFd = open(in.c_str(), O_RDONLY);
    const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (inFd < 0 || outFd < 0 || errFd < 0 || dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0) {
      _exit(kCannotRedirect);
    }
    if (options.asActor && !BecomeActor()) _exit(kCannotBecomeActor);
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(kCannotEnterFolder);
    execv(program.c_str(), argv.data());
    _exit(kCannotExecute);
  }
  TCommandResult result;
  int raw = 0;
  struct rusage usage {};
  if (pid < 0 || wait4(pid, &raw, 0, &usage) != pid) return result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.peakKb = usage.ru_maxrss;
  result.out = ReadBytes(out);
  result.err = ReadBytes(err);
  return result;
}

}  // namespace vyr::testing
