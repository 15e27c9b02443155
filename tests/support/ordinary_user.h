// SPDX-License-Identifier: MIT
// Cases about permissions run as an ordinary user, whom the permission bits stop. Run as the
// superuser (as CI runs), the case acts in a child that has dropped to nobody; run as an
// ordinary user, it acts as that user. Either way its files are made beforehand by the
// test, which gives them to the acting user with GiveToActor.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace vyr::testing {

inline bool RunningAsSuperuser() { return geteuid() == 0; }

// The user the cases act as: nobody under the superuser, else the user running the tests.
inline uid_t ActorUid() {
  if (!RunningAsSuperuser()) return geteuid();
  const passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_uid : 65534;
}

inline gid_t ActorGid() {
  if (!RunningAsSuperuser()) return getegid();
  const passwd* nobody = getpwnam("nobody");
  return nobody != nullptr ? nobody->pw_gid : 65534;
}

// Makes a file or folder the acting user's own.
inline void GiveToActor(const std::string& path) {
  if (RunningAsSuperuser()) {
    ASSERT_EQ(lchown(path.c_str(), ActorUid(), ActorGid()), 0) << path;
  }
}

// Makes the calling process (a child about to act for the test) the acting user; false if it
// cannot. Under the superuser the rights go for good, so only a child may call it.
inline bool BecomeActor() {
  return !RunningAsSuperuser() || (setgroups(0, nullptr) == 0 && setgid(ActorGid()) == 0 && setuid(ActorUid()) == 0);
}

// Runs the action as the acting user, in a child, and gives back the text it returns (an
// empty text for success, say); "<child failed>" if the child could not act.
inline std::string AsActor(const std::function<std::string()>& action) {
  int channel[2];
  if (pipe(channel) != 0) return "<no pipe>";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    if (!BecomeActor()) _exit(121);
    const std::string result = action();
    const ssize_t written = write(channel[1], result.data(), result.size());
    _exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  close(channel[1]);
  std::string result;
  char buffer[256];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) result.append(buffer, got);
  close(channel[0]);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return "<child failed>";
  }
  return result;
}

}  // namespace vyr::testing
