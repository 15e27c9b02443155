#include "safe_file.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "message_texts.h"
#include "scratch_folder.h"
#include "types.h"

namespace vyr {
namespace {

using testing::ReadBytes;
using testing::ScratchFolder;
using testing::WriteBytes;

void Replace(const std::string& path, std::string_view bytes) {
  ReplaceFileSafely(path, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The message of the failure, or nothing when the replacement succeeded.
std::string FailureOf(const std::string& path, std::string_view bytes) {
  try {
    Replace(path, bytes);
  } catch (const VyrError& e) {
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
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }

 private:
  mode_t old_;
};

TEST(ReplaceFileSafely, CreatesANewFileWithTheUsualPermissions) {
  const ScratchFolder folder;
  for (const mode_t mask : {mode_t{022}, mode_t{077}}) {
    const ScopedUmask scoped(mask);
    const std::string path = folder / ("new" + std::to_string(mask));
    Replace(path, "REM\r\n");
    EXPECT_EQ(ReadBytes(path), "REM\r\n");
    EXPECT_EQ(ModeOf(path), 0666 & ~mask);
  }
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"new18", "new63"}));
}

TEST(ReplaceFileSafely, ReplacesTheWholeFileAndKeepsItsPermissions) {
  const ScratchFolder folder;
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
  const ScratchFolder folder;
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
  const ScratchFolder folder;
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder.Root());
  const std::string failure = FailureOf("noname.vyr", "REM\r\nEND\r\n");
  std::filesystem::current_path(here);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(ReadBytes(folder / "noname.vyr"), "REM\r\nEND\r\n");
}

TEST(ReplaceFileSafely, SavesThroughASymbolicLinkToItsTarget) {
  const ScratchFolder folder;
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
  const ScratchFolder folder;
  ASSERT_EQ(mkdir((folder / "real").c_str(), 0755), 0);
  ASSERT_EQ(symlink("real/later.vyr", (folder / "link").c_str()), 0);
  Replace(folder / "link", "REM\r\n");
  EXPECT_TRUE(IsLink(folder / "link"));
  EXPECT_EQ(ReadBytes(folder / "real/later.vyr"), "REM\r\n");
}

TEST(ReplaceFileSafely, RefusesWhatCannotBeCreatedAndKeepsTheOldFile) {
  const ScratchFolder folder;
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

TEST(ReplaceFileSafely, RefusesAFolderWithoutWritePermission) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write in any folder";
  const ScratchFolder folder;
  ASSERT_EQ(mkdir((folder / "locked").c_str(), 0755), 0);
  WriteBytes(folder / "locked/house.vyr", "old");
  ASSERT_EQ(chmod((folder / "locked").c_str(), 0555), 0);
  for (const char* name : {"locked/house.vyr", "locked/new.vyr"}) {
    EXPECT_EQ(FailureOf(folder / name, "new"), CannotCreate(folder / name));
  }
  EXPECT_EQ(ReadBytes(folder / "locked/house.vyr"), "old");
}

// A limit on the size of the files the process writes makes a write fail part way, as a
// full disk does. The limit is set in a child process, which reports back the message.
std::string FailureUnderSizeLimit(const std::string& path, std::string_view bytes, rlim_t limit) {
  int channel[2];
  if (pipe(channel) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    signal(SIGXFSZ, SIG_IGN);
    rlimit small{limit, limit};
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string message = FailureOf(path, bytes);
    const ssize_t written = write(channel[1], message.data(), message.size());
    _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
  }
  close(channel[1]);
  std::string message;
  char buffer[256];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) message.append(buffer, got);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return message;
}

TEST(ReplaceFileSafely, AFailedWriteKeepsTheOldFileAndLeavesNothingBehind) {
  const ScratchFolder folder;
  WriteBytes(folder / "house.vyr", "REM old\r\n");
  EXPECT_EQ(FailureUnderSizeLimit(folder / "house.vyr", std::string(100000, 'x'), 4096),
            testing::kWriteErrorText);
  EXPECT_EQ(ReadBytes(folder / "house.vyr"), "REM old\r\n");
  EXPECT_EQ(FailureUnderSizeLimit(folder / "new.vyr", std::string(100000, 'x'), 4096),
            testing::kWriteErrorText);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"house.vyr"});
}

}  // namespace
}  // namespace vyr
