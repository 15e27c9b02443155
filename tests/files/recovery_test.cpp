// SPDX-License-Identifier: MIT
#include "recovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "message_texts.h"
#include "scratch_folder.h"
#include "types.h"

namespace vyr {
namespace {

using testing::ReadBytes;
using testing::TScratchFolder;
using testing::WriteBytes;

// Sets (or, with nothing, unsets) an environment variable for one test.
class TScopedVariable {
 public:
  TScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~TScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// 2020-12-16 17:05:09 local time: a time in the past, so that a file written now is newer.
std::time_t Then() {
  std::tm local{};
  local.tm_year = 2020 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 16;
  local.tm_hour = 17;
  local.tm_min = 5;
  local.tm_sec = 9;
  local.tm_isdst = -1;
  return mktime(&local);
}

std::time_t ModifiedAt(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mtime;
}

TEST(RecoveryFolder, FollowsTheStateFolderOfTheUser) {
  const struct {
    std::optional<std::string> state;
    std::optional<std::string> home;
    std::string folder;
  } cases[] = {
      {"/state", "/home/ann", "/state/vyr/recovered"},
      {std::nullopt, "/home/ann", "/home/ann/.local/state/vyr/recovered"},
      {"", "/home/ann", "/home/ann/.local/state/vyr/recovered"},
      // A relative path is not a state folder and is passed over.
      {"state", "/home/ann", "/home/ann/.local/state/vyr/recovered"},
  };
  for (const auto& c : cases) {
    const TScopedVariable state("XDG_STATE_HOME", c.state);
    const TScopedVariable home("HOME", c.home);
    EXPECT_EQ(RecoveryFolder(), c.folder) << c.state.value_or("unset");
  }
}

TEST(RecoveryCopyName, IsTheLocalTimeTheProgramsNameAndANumber) {
  {
    // 2020-12-16 08:05:09 UTC is 17:05:09 in Japan.
    const TScopedVariable zone("TZ", "JST-9");
    tzset();
    EXPECT_EQ(RecoveryCopyName(1608105909, "house", 1), "20201216-170509-house.vyr");
  }
  tzset();
  const std::time_t when = Then();
  EXPECT_EQ(RecoveryCopyName(when, "house", 1), "20201216-170509-house.vyr");
  EXPECT_EQ(RecoveryCopyName(when, "my.house", 2), "20201216-170509-my.house-2.vyr");
  EXPECT_EQ(RecoveryCopyName(when, "noname", 13), "20201216-170509-noname-13.vyr");
  EXPECT_EQ(RecoveryCopyName(when, "", 1), "20201216-170509-.vyr");
  // A name too long for the system is cut, and never inside a character.
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "家";  // three bytes each
  const std::string cut = RecoveryCopyName(when, long_name, 3);
  EXPECT_LE(cut.size(), std::size_t{NAME_MAX});
  EXPECT_TRUE(cut.ends_with("家-3.vyr")) << cut;
  EXPECT_EQ((cut.size() - 16 - 6) % 3, 0u);
}

TEST(KeepRecoveryCopy, WritesANewFileEveryTimeAndNeverOverAnother) {
  const TScratchFolder scratch;
  const std::string folder = scratch / "state/vyr/recovered";
  const std::time_t when = Then();
  const std::string first = KeepRecoveryCopy(folder, "house", "REM\r\nEND\r\n", when);
  EXPECT_EQ(first, folder + "/" + RecoveryCopyName(when, "house", 1));
  EXPECT_EQ(ReadBytes(first), "REM\r\nEND\r\n");
  // The folders made are the user's alone, and so is the copy.
  struct stat info {};
  ASSERT_EQ(stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((scratch / "state").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(first.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_mtime, when);

  // A file of the name already there, even a link, is left as it is.
  WriteBytes(folder + "/" + RecoveryCopyName(when, "house", 2), "someone else's");
  ASSERT_EQ(symlink("elsewhere", (folder + "/" + RecoveryCopyName(when, "house", 3)).c_str()), 0);
  const std::string fourth = KeepRecoveryCopy(folder, "house", "", when);
  EXPECT_EQ(fourth, folder + "/" + RecoveryCopyName(when, "house", 4));
  EXPECT_EQ(ReadBytes(fourth), "");
  EXPECT_EQ(ReadBytes(folder + "/" + RecoveryCopyName(when, "house", 2)), "someone else's");
  EXPECT_EQ(ReadBytes(first), "REM\r\nEND\r\n");
}

TEST(KeepRecoveryCopy, ReportsAFolderThatCannotBeMade) {
  const TScratchFolder scratch;
  WriteBytes(scratch / "file", "x");
  const std::string folder = scratch / "file/vyr/recovered";
  try {
    KeepRecoveryCopy(folder, "house", "REM\r\n", Then());
    ADD_FAILURE() << "kept a copy below a file";
  } catch (const TVyrError& e) {
    EXPECT_EQ(std::string(e.what()), testing::CannotCreateText(folder));
  }
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{"file"});
}

TEST(PruneRecoveryCopies, KeepsTheNewestAndEveryCopyModifiedSince) {
  const TScratchFolder folder;
  const std::time_t start = Then();
  std::vector<std::string> copies;
  for (int i = 0; i < 8; ++i) {
    // Written in an order other than their times', so that the times, not the names, count.
    const std::time_t when = start + ((i * 5) % 8) * 60;
    copies.push_back(KeepRecoveryCopy(folder.Root(), "p" + std::to_string(i), "REM\r\n", when));
  }
  // The oldest copy and the third oldest were changed since they were written.
  const std::string oldest = copies[0];
  const std::string third = copies[2];  // written for start + 2 minutes
  WriteBytes(oldest, "REM mended\r\n");
  WriteBytes(third, "REM mended\r\n");
  WriteBytes(folder / "notes.txt", "mine");
  WriteBytes(folder / "house.vyr", "mine");

  PruneRecoveryCopies(folder.Root(), 3);
  std::vector<std::string> left;
  for (const std::string& name : folder.Names()) left.push_back(name);
  // Kept: the three newest by modification time (the two just changed and the newest
  // written, at start + 7 minutes), and every other file.
  std::vector<std::string> expected = {"house.vyr", "notes.txt"};
  expected.push_back(oldest.substr(folder.Root().size() + 1));
  expected.push_back(third.substr(folder.Root().size() + 1));
  expected.push_back(RecoveryCopyName(start + 7 * 60, "p3", 1));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);

  // Beyond the newest, the changed copies stay all the same.
  PruneRecoveryCopies(folder.Root(), 0);
  expected.erase(std::find(expected.begin(), expected.end(), RecoveryCopyName(start + 7 * 60, "p3", 1)));
  EXPECT_EQ(folder.Names(), expected);
  EXPECT_GT(ModifiedAt(oldest), start + 60 * 60);
}

TEST(PruneRecoveryCopies, OrdersCopiesOfOneSecondByTheirNumbers) {
  const TScratchFolder folder;
  const std::time_t when = Then();
  // house, house-2 … house-12, all of one second: -10, -11 and -12 came last.
  for (int i = 1; i <= 12; ++i) KeepRecoveryCopy(folder.Root(), "house", "REM\r\n", when);
  PruneRecoveryCopies(folder.Root(), 3);
  EXPECT_EQ(folder.Names(),
            (std::vector<std::string>{RecoveryCopyName(when, "house", 10), RecoveryCopyName(when, "house", 11),
                                      RecoveryCopyName(when, "house", 12)}));
}

// Sets a file's modification time, as a crash leaves it: the time the writer gave it (the
// first unsaved change), or that of the crash.
void SetModified(const std::string& path, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

TEST(RemoveSnapshotLeftovers, RemovesTheNewFilesThatNoEditorIsWriting) {
  const TScratchFolder folder;
  const std::time_t then = Then();
  const std::string copy = RecoveryCopyName(then, "house", 1);
  const struct {
    std::string name;
    std::time_t modified;
    bool removed;
  } cases[] = {
      // A later write's new file, and a first write's, which carries its editor's number.
      {"." + RecoveryCopyName(then, "house", 2) + ".new", then, true},
      {"." + copy + ".4242.new", then, true},
      // Cut short just after it was made: its time is the crash's.
      {"." + RecoveryCopyName(then, "garden", 1) + ".new", std::time(nullptr) - 60, true},
      // Made a moment ago: its writer may not have locked it yet.
      {"." + RecoveryCopyName(then, "fresh", 1) + ".new", std::time(nullptr), false},
      // Not a snapshot's new file.
      {copy + ".new", then, false},
      {".notes.new", then, false},
      {"." + copy, then, false},
      {"." + copy + ".42x.new", then, false},
      {".house.vyr.new", then, false},
  };
  for (const auto& c : cases) {
    WriteBytes(folder / c.name, "REM half");
    SetModified(folder / c.name, c.modified);
  }
  // A folder or a link of such a name is none of the writer's.
  const std::string dir = "." + RecoveryCopyName(then, "dir", 1) + ".new";
  ASSERT_EQ(mkdir((folder / dir).c_str(), 0700), 0);
  SetModified(folder / dir, then);
  const std::string link = "." + RecoveryCopyName(then, "link", 1) + ".new";
  ASSERT_EQ(symlink(copy.c_str(), (folder / link).c_str()), 0);
  SetModified(folder / link, then);
  WriteBytes(folder / copy, "REM copy");
  // One being written: its writer holds the lock, here this test on an open file of its own.
  const std::string written = "." + RecoveryCopyName(then, "written", 1) + ".new";
  WriteBytes(folder / written, "REM being written");
  SetModified(folder / written, then);
  const int fd = open((folder / written).c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd, F_OFD_SETLK, &lock), 0);

  RemoveSnapshotLeftovers(folder.Root());
  std::vector<std::string> expected = {copy, dir, link, written};
  for (const auto& c : cases) {
    if (!c.removed) expected.push_back(c.name);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder.Names(), expected);
  EXPECT_EQ(ReadBytes(folder / written), "REM being written");

  // Its writer gone, the pruning of copies removes it too.
  close(fd);
  PruneRecoveryCopies(folder.Root(), kRecoveryCopiesKept);
  expected.erase(std::find(expected.begin(), expected.end(), written));
  EXPECT_EQ(folder.Names(), expected);
}

TEST(KeepRecoveryCopy, KeepsFiftyCopies) {
  const TScratchFolder folder;
  const std::time_t start = Then();
  for (int i = 0; i < 60; ++i) KeepRecoveryCopy(folder.Root(), "p", "REM\r\n", start + i);
  const std::vector<std::string> names = folder.Names();
  ASSERT_EQ(names.size(), kRecoveryCopiesKept);
  EXPECT_EQ(names.front(), RecoveryCopyName(start + 10, "p", 1));
  EXPECT_EQ(names.back(), RecoveryCopyName(start + 59, "p", 1));
}

TEST(WriteRecoverySnapshot, ReplacesItsOneFileWholeAndIsPrunedAsACopy) {
  const TScratchFolder scratch;
  const std::string folder = scratch.Root();
  const std::time_t when = Then();
  // Another editor's copy of the same second and name: the snapshot takes the next number.
  const std::string other = KeepRecoveryCopy(folder, "house", "theirs", when);
  const std::string path = WriteRecoverySnapshot(folder, "", "house", "REM 1\r\n", when);
  EXPECT_EQ(path, folder + "/" + RecoveryCopyName(when, "house", 2));
  EXPECT_EQ(WriteRecoverySnapshot(folder, path, "house", "REM 1\r\nREM 2\r\n", when), path);
  EXPECT_EQ(ReadBytes(path), "REM 1\r\nREM 2\r\n");
  EXPECT_EQ(ReadBytes(other), "theirs");
  // Nothing else is left in the folder: the new files were renamed or linked and removed.
  EXPECT_EQ(scratch.Names(),
            (std::vector<std::string>{RecoveryCopyName(when, "house", 2), RecoveryCopyName(when, "house", 1)}));
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_mtime, when);
  // Left behind, however often it was written, it is one more copy not modified since, as old
  // as its name: pruned like the others once newer ones come.
  KeepRecoveryCopy(folder, "later", "REM\r\n", when + 60);
  PruneRecoveryCopies(folder, 1);
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{RecoveryCopyName(when + 60, "later", 1)});
}

TEST(WriteRecoverySnapshot, AFailedWriteLeavesTheLastSnapshot) {
  const TScratchFolder scratch;
  const std::time_t when = Then();
  const std::string path = WriteRecoverySnapshot(scratch.Root(), "", "house", "REM kept\r\n", when);
  // A folder where the new file would go: it cannot be made.
  const std::string blocker = scratch / ("." + RecoveryCopyName(when, "house", 1) + ".new");
  ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
  EXPECT_THROW(WriteRecoverySnapshot(scratch.Root(), path, "house", "REM lost\r\n", when), TVyrError);
  EXPECT_EQ(ReadBytes(path), "REM kept\r\n");
  rmdir(blocker.c_str());
  EXPECT_EQ(scratch.Names(), std::vector<std::string>{RecoveryCopyName(when, "house", 1)});
}

}  // namespace
}  // namespace vyr
