// SPDX-License-Identifier: MIT
#include "safe_file.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "message_texts.h"
#include "ordinary_user.h"
#include "scratch_folder.h"
#include "types.h"

namespace vyr {
namespace {

using testing::AsActor;
using testing::GiveToActor;
using testing::ReadBytes;
using testing::RunningAsSuperuser;
using testing::TScratchFolder;
using testing::WriteBytes;

void Replace(const std::string& path, std::string_view bytes) {
  ReplaceFileSafely(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The message of the failure, or nothing when the replacement succeeded.
std::string FailureOf(const std::string& path, std::string_view bytes) {
  try {
    Replace(path, bytes);
  } catch (const TVyrError& e) {
    return e.what();
  }
  return {};
}

std::string CannotCreate(const std::string& path) { return testing::CannotCreateText(path); }

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

bool IsLink(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Sets the file-creation mask for one test.
class TScopedUmask {
 public:
  explicit TScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~TScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

TEST(ReplaceFileSafely, CreatesANewFileWithTheUsualPermissions) {
  const TScratchFolder folder;
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    const TScopedUmask scoped(mask);
    const std::string path = folder / ("new" + std::to_string(mask));
    Replace(path, "REM\r\n");
    EXPECT_EQ(ReadBytes(path), "REM\r\n");
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"new18", "new63"}));
}

TEST(ReplaceFileSafely, ReplacesTheWholeFileAndKeepsItsPermissions) {
  const TScratchFolder folder;
  const std::string path = folder / "house.vyr";
  for (const mode_t mode : {mode_t{0640}, mode_t{0602}, mode_t{0777}}) {
    WriteBytes(path, "a much longer old content\r\n");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    Replace(path, "new\r\n");
    EXPECT_EQ(ReadBytes(path), "new\r\n");
    EXPECT_EQ(ModeOf(path), mode);
  }
  Replace(path, "");
  EXPECT_EQ(ReadBytes(path), "");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"house.vyr"});
}

TEST(ReplaceFileSafely, KeepsTheOwnerWhereTheSystemAllows) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file away";
  const TScratchFolder folder;
  const std::string path = folder / "theirs.vyr";
  WriteBytes(path, "old");
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  Replace(path, "new");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(ReadBytes(path), "new");
}

TEST(ReplaceFileSafely, AcceptsANameWithoutFolder) {
  const TScratchFolder folder;
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder.Root());
  const std::string failure = FailureOf("noname.vyr", "REM\r\nEND\r\n");
  std::filesystem::current_path(here);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ReadBytes(folder / "noname.vyr"), "REM\r\nEND\r\n");
}

TEST(ReplaceFileSafely, SavesThroughASymbolicLinkToItsTarget) {
  const TScratchFolder folder;
  ASSERT_EQ(mkdir((folder / "real").c_str(), 0755), 0);
  WriteBytes(folder / "real/house.vyr", "old");
  ASSERT_EQ(chmod((folder / "real/house.vyr").c_str(), 0604), 0);
  ASSERT_EQ(symlink("real/house.vyr", (folder / "relative").c_str()), 0);
  ASSERT_EQ(symlink("relative", (folder / "chain").c_str()), 0);
  ASSERT_EQ(symlink((folder / "real/house.vyr").c_str(), (folder / "absolute").c_str()), 0);

  for (const char* link : {"relative", "chain", "absolute"}) {
    Replace(folder / link, link);
    EXPECT_TRUE(IsLink(folder / link)) << link;
    EXPECT_EQ(ReadBytes(folder / "real/house.vyr"), link);
    EXPECT_EQ(ModeOf(folder / "real/house.vyr"), 0604u);
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"absolute", "chain", "real", "relative"}));
}

TEST(ReplaceFileSafely, ADanglingLinkCreatesItsTarget) {
  const TScratchFolder folder;
  ASSERT_EQ(mkdir((folder / "real").c_str(), 0755), 0);
  ASSERT_EQ(symlink("real/later.vyr", (folder / "link").c_str()), 0);
  Replace(folder / "link", "REM\r\n");
  EXPECT_TRUE(IsLink(folder / "link"));
  EXPECT_EQ(ReadBytes(folder / "real/later.vyr"), "REM\r\n");
}

TEST(ReplaceFileSafely, RefusesWhatCannotBeCreatedAndKeepsTheOldFile) {
  const TScratchFolder folder;
  WriteBytes(folder / "readonly.vyr", "read-only");
  ASSERT_EQ(chmod((folder / "readonly.vyr").c_str(), 0444), 0);
  WriteBytes(folder / "plain", "plain");
  ASSERT_EQ(mkdir((folder / "folder.vyr").c_str(), 0755), 0);
  ASSERT_EQ(symlink("readonly.vyr", (folder / "to-readonly").c_str()), 0);
  ASSERT_EQ(symlink("loop-b", (folder / "loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (folder / "loop-b").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", (folder / "device").c_str()), 0);
  ASSERT_EQ(symlink("folder.vyr", (folder / "to-folder").c_str()), 0);
  const std::vector<std::string> before = folder.Names();

  const std::string paths[] = {
      "",
      folder / "readonly.vyr",
      folder / "to-readonly",
      folder / "folder.vyr",
      folder / "to-folder",
      folder / "new.vyr/",
      folder / "missing/new.vyr",
      folder / "plain/new.vyr",
      folder / "loop-a",
      folder / "device",
      folder / std::string(NAME_MAX + 1, 'x'),
  };
  for (const std::string& path : paths) {
    EXPECT_EQ(FailureOf(path, "new"), CannotCreate(path));
  }
  EXPECT_EQ(ReadBytes(folder / "readonly.vyr"), "read-only");
  EXPECT_EQ(ModeOf(folder / "readonly.vyr"), 0444u);
  EXPECT_EQ(ReadBytes(folder / "plain"), "plain");
  EXPECT_EQ(folder.Names(), before);
}

ino_t InodeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_ino;
}

uid_t OwnerOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_uid;
}

// What the acting user's save of the bytes gives: "" or the failure's message. With a
// limit, the files it writes may grow no larger than that, as on a nearly full disk.
std::string ActorSaves(const std::string& path, std::string_view bytes, rlim_t limit = RLIM_INFINITY) {
  return AsActor([&] {
    if (limit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit small{limit, limit};
      setrlimit(RLIMIT_FSIZE, &small);
    }
    return FailureOf(path, bytes);
  });
}

// Every save a plain write would manage succeeds. Where the folder takes new names, the
// file has no other name and it is the user's own, it is replaced (a new file in its
// place); elsewhere it is written in place, keeping its links, owner and permissions.
TEST(ReplaceFileSafely, WritesInPlaceWhereARenameWouldNotKeepTheFile) {
  const TScratchFolder folder;
  ASSERT_EQ(chmod(folder.Root().c_str(), 0755), 0);
  for (const char* name : {"open", "locked"}) {
    ASSERT_EQ(mkdir((folder / name).c_str(), 0755), 0);
    GiveToActor(folder / name);
  }
  const struct {
    const char* what;
    std::string path;
    mode_t mode;
    bool theirs;        // the file belongs to another user
    const char* alias;  // a second name of the same file
    bool replaced;      // a new file takes the old one's place
  } cases[] = {
      {"own file in an open folder", folder / "open/mine.vyr", 0640, false, nullptr, true},
      {"in a folder the user may not write", folder / "locked/mine.vyr", 0604, false, nullptr, false},
      {"with a second name", folder / "open/linked.vyr", 0644, false, "open/other-name.vyr", false},
      {"with a name in another folder", folder / "locked/shared.vyr", 0664, false, "open/shared.vyr", false},
      {"another user's file", folder / "open/theirs.vyr", 0666, true, nullptr, false},
  };
  for (const auto& c : cases) {
    if (c.theirs && !RunningAsSuperuser()) continue;  // only the superuser can make one
    WriteBytes(c.path, "a much longer old content\r\n");
    if (!c.theirs) GiveToActor(c.path);
    ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
    if (c.alias != nullptr) {
      ASSERT_EQ(link(c.path.c_str(), (folder / c.alias).c_str()), 0);
    }
  }
  ASSERT_EQ(chmod((folder / "locked").c_str(), 0555), 0);

  for (const auto& c : cases) {
    if (c.theirs && !RunningAsSuperuser()) continue;
    const ino_t inode = InodeOf(c.path);
    const uid_t owner = OwnerOf(c.path);
    EXPECT_EQ(ActorSaves(c.path, "new\r\n"), "") << c.what;
    EXPECT_EQ(ReadBytes(c.path), "new\r\n") << c.what;
    EXPECT_EQ(ModeOf(c.path), c.mode) << c.what;
    EXPECT_EQ(OwnerOf(c.path), owner) << c.what;
    EXPECT_EQ(InodeOf(c.path) != inode, c.replaced) << c.what;
    if (c.alias != nullptr) {
      EXPECT_EQ(ReadBytes(folder / c.alias), "new\r\n") << c.what;
    }
    // Through a symbolic link the same rule holds for the file it points to.
    const std::string link = folder / "open/link.vyr";
    ASSERT_EQ(symlink(c.path.c_str(), link.c_str()), 0);
    const ino_t before = InodeOf(c.path);
    EXPECT_EQ(ActorSaves(link, "linked\r\n"), "") << c.what;
    EXPECT_EQ(ReadBytes(c.path), "linked\r\n") << c.what;
    EXPECT_EQ(InodeOf(c.path) != before, c.replaced) << c.what;
    ASSERT_EQ(unlink(link.c_str()), 0);
  }
  // Nothing was left behind by the saves.
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"locked", "open"}));
  std::vector<std::string> open;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "open"))
    open.push_back(entry.path().filename());
  std::sort(open.begin(), open.end());
  EXPECT_EQ(open,
            RunningAsSuperuser()
                ? (std::vector<std::string>{"linked.vyr", "mine.vyr", "other-name.vyr", "shared.vyr", "theirs.vyr"})
                : (std::vector<std::string>{"linked.vyr", "mine.vyr", "other-name.vyr", "shared.vyr"}));
}

// What a plain write could not do either stays refused, and the file stays as it was.
TEST(ReplaceFileSafely, RefusesWhatTheUserMayNotWrite) {
  const TScratchFolder folder;
  ASSERT_EQ(chmod(folder.Root().c_str(), 0755), 0);
  for (const char* name : {"open", "locked"}) {
    ASSERT_EQ(mkdir((folder / name).c_str(), 0755), 0);
    GiveToActor(folder / name);
  }
  WriteBytes(folder / "open/readonly.vyr", "old");
  GiveToActor(folder / "open/readonly.vyr");
  ASSERT_EQ(chmod((folder / "open/readonly.vyr").c_str(), 0444), 0);
  // A file that only its owner may write, in a folder where the user could rename over it
  // (the superuser's; as an ordinary user, the test has no other user's file to offer and
  // takes away the user's own write permission instead).
  WriteBytes(folder / "open/theirs.vyr", "old");
  ASSERT_EQ(chmod((folder / "open/theirs.vyr").c_str(), RunningAsSuperuser() ? 0644 : 0444), 0);
  ASSERT_EQ(chmod((folder / "locked").c_str(), 0555), 0);

  for (const char* name : {"locked/new.vyr", "open/readonly.vyr", "open/theirs.vyr"}) {
    EXPECT_EQ(ActorSaves(folder / name, "new"), CannotCreate(folder / name)) << name;
  }
  EXPECT_EQ(ReadBytes(folder / "open/readonly.vyr"), "old");
  EXPECT_EQ(ReadBytes(folder / "open/theirs.vyr"), "old");
  EXPECT_FALSE(std::filesystem::exists(folder / "locked/new.vyr"));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"locked", "open"}));
}

// Written in place, the file is cut before it is written: a write that fails part way
// leaves what was written, and says so.
TEST(ReplaceFileSafely, AFailedWriteInPlaceIsReportedAndKeepsWhatWasWritten) {
  const TScratchFolder folder;
  ASSERT_EQ(chmod(folder.Root().c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder / "locked").c_str(), 0755), 0);
  GiveToActor(folder / "locked");
  const std::string path = folder / "locked/house.vyr";
  WriteBytes(path, "REM old\r\n");
  GiveToActor(path);
  ASSERT_EQ(chmod((folder / "locked").c_str(), 0555), 0);
  const std::string bytes(100000, 'x');
  EXPECT_EQ(ActorSaves(path, bytes, 4096), testing::kWriteErrorText);
  EXPECT_EQ(ReadBytes(path), bytes.substr(0, 4096));
}

// Replaced safely, a write that fails part way, as on a full disk, keeps the old file as it
// was and leaves no new file behind.
TEST(ReplaceFileSafely, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
  const TScratchFolder folder;
  ASSERT_EQ(chmod(folder.Root().c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder / "open").c_str(), 0755), 0);
  GiveToActor(folder / "open");
  const std::string path = folder / "open/house.vyr";
  WriteBytes(path, "REM old\r\n");
  GiveToActor(path);
  const std::string bytes(100000, 'x');
  EXPECT_EQ(ActorSaves(path, bytes, 4096), testing::kWriteErrorText);
  EXPECT_EQ(ReadBytes(path), "REM old\r\n");
  EXPECT_EQ(ActorSaves(folder / "open/new.vyr", bytes, 4096), testing::kWriteErrorText);
  std::vector<std::string> open;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "open"))
    open.push_back(entry.path().filename());
  EXPECT_EQ(open, std::vector<std::string>{"house.vyr"});
}

// The same save made piece by piece: the pieces, small and large, make the file; a writer
// given up before it is finished leaves the old file as it was and nothing new beside it.
TEST(TSafeFileWriter, WritesPiecesAndLeavesTheOldFileWhenGivenUp) {
  const TScratchFolder folder;
  const std::string path = folder / "report.csv";
  WriteBytes(path, "old\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  {
    TSafeFileWriter writer(path);
    writer.Write(std::string(100, 'a'));
    writer.Write(std::string(70000, 'b'));
    EXPECT_EQ(ReadBytes(path), "old\r\n");  // nothing shows before the save is finished
  }
  EXPECT_EQ(ReadBytes(path), "old\r\n");
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"report.csv"}));

  std::string expected;
  TSafeFileWriter writer(path);
  for (int i = 0; i < 5000; ++i) {
    const std::string piece = "row " + std::to_string(i) + "\r\n";
    writer.Write(piece);
    expected += piece;
    if (i == 2500) {
      const std::string large(200000, 'x');
      writer.Write(large);
      expected += large;
    }
  }
  writer.Commit();
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"report.csv"}));
}

// A process ended by a signal during saves: its handler takes away their new files, and the
// old files stay as they were.
TEST(TSafeFileWriter, ASignalDuringSavesLeavesNoNewFileBehind) {
  const TScratchFolder folder;
  const std::string first = folder / "a.png", second = folder / "b.vyr";
  WriteBytes(first, "old a");
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGINT, [](int number) {
      RemoveUnfinishedSaves();
      signal(number, SIG_DFL);
      raise(number);
    });
    TSafeFileWriter a(first), b(second);
    a.Write(std::string(100000, 'a'));
    b.Write("new b");
    raise(SIGINT);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGINT);
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.png"}));
  EXPECT_EQ(ReadBytes(first), "old a");
}

}  // namespace
}  // namespace vyr
