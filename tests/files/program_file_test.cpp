// SPDX-License-Identifier: MIT
#include "program_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "message_texts.h"
#include "native_only.h"
#include "ordinary_user.h"
#include "scratch_folder.h"
#include "types.h"

namespace vyr {
namespace {

using namespace std::string_literals;
using testing::ReadBytes;
using testing::TScratchFolder;
using testing::WriteBytes;

// Reading and writing the files themselves: the page reads and writes none, so that part
// stays with the native build.
constexpr char kOnDisk[] = "a file on a disk";

// Each row gives a label to print on failure, the file's bytes and the text expected.
struct TTextCase {
  const char* what;
  std::string bytes;
  std::string expected;
};

TEST(ProgramTextFromBytes, EndsLinesWithCrLfAndStopsAtZero) {
  // The s suffix keeps a zero byte and what follows it in the std::string; a plain literal would
  // stop at the zero.
  const TTextCase cases[] = {
      {"empty file", "", ""},
      {"CR LF kept", "REM\r\nEND\r\n", "REM\r\nEND\r\n"},
      {"lone LF", "REM\nEND\n", "REM\r\nEND\r\n"},
      {"lone CR", "REM\rEND\r", "REM\r\nEND\r\n"},
      {"mixed, last line open", "A\r\nB\nC\rD", "A\r\nB\r\nC\r\nD"},
      {"CR before CR LF", "A\r\r\nB", "A\r\n\r\nB"},
      {"LF then CR: two ends", "A\n\rB", "A\r\n\r\nB"},
      {"empty lines", "\n\n\r\r", "\r\n\r\n\r\n\r\n"},
      {"zero byte ends the text", "REM\r\nEN\0D\r\n"s, "REM\r\nEN"},
      {"zero byte first", "\0REM\r\n"s, ""},
      {"zero byte after CR", "A\r\0\nB"s, "A\r\n"},
      {"trail byte 0x5C", "\x95\x5C\n\x95\x5C", "\x95\x5C\r\n\x95\x5C"},
      {"trail bytes that look like letters", "TEXT \x83\x41\x83\x6E\n", "TEXT \x83\x41\x83\x6E\r\n"},
      {"lead byte before LF", "\x81\nB", "\x81\r\nB"},
      {"lead byte before CR LF", "\x81\r\nB", "\x81\r\nB"},
      {"lead byte before lone CR", "\xE0\rB", "\xE0\r\nB"},
      {"lead byte at end of file", "AB\x81", "AB\x81"},
      {"lead byte before zero", "A\x81\0B"s, "A\x81"},
      {"lead byte as trail byte", "\x81\x81\n", "\x81\x81\r\n"},
      {"bytes that are no code page 932", "\x80\xA0\xFD\xFE\xFF\n", "\x80\xA0\xFD\xFE\xFF\r\n"},
      {"half-width katakana", "\xB1\xDD\n", "\xB1\xDD\r\n"},
  };
  for (const TTextCase& c : cases) {
    // Every CR, LF and CR LF becomes one CR LF, "\n\r" counts as two ends, and the first zero byte
    // ends the text; the rows named for lead and trail bytes check that the other bytes pass
    // through unchanged and that a line end or zero after a lead byte still counts.
    EXPECT_EQ(ProgramTextFromBytes(c.bytes), c.expected) << c.what;
  }
}

TEST(ReadProgramFile, GivesTheTextOfTheFile) {
  VYR_NATIVE_ONLY(kOnDisk);
  const TScratchFolder folder;
  // Lone LF and lone CR both become CR LF, and everything after the zero byte is dropped.
  WriteBytes(folder / "house.vyr", "REM \x89\xC6\nLINE 1 2 3 4 5\rEND\n\0junk"s);
  EXPECT_EQ(ReadProgramFile(folder / "house.vyr"), "REM \x89\xC6\r\nLINE 1 2 3 4 5\r\nEND\r\n");
}

TEST(ReadProgramFile, ReadsALargeFileWhole) {
  VYR_NATIVE_ONLY(kOnDisk);
  const TScratchFolder folder;
  std::string bytes;
  std::string expected;
  // 100000 lines of 19 bytes, 1900000 bytes in all, must come back whole as 2000000 bytes with CR
  // LF endings.
  for (int line = 0; line < 100000; ++line) {
    bytes += "LINE 0 0 640 480 7\n";
    expected += "LINE 0 0 640 480 7\r\n";
  }
  WriteBytes(folder / "big.vyr", bytes);
  EXPECT_EQ(ReadProgramFile(folder / "big.vyr"), expected);
}

// The message names the file as the caller gave it; the error carries the errno of the call
// that failed, so that nobody needs to look at the file again to say why.
void ExpectCannotOpen(const std::string& path, int systemCode) {
  try {
    ReadProgramFile(path);
    ADD_FAILURE() << "read " << path;
  } catch (const TVyrError& e) {
    EXPECT_EQ(e.what(), testing::CannotOpenText(path));
    EXPECT_EQ(e.SystemCode(), systemCode) << path;
  }
}

TEST(ReadProgramFile, RefusesWhatIsNoReadableFile) {
  VYR_NATIVE_ONLY(kOnDisk);
  const TScratchFolder folder;
  WriteBytes(folder / "plain.vyr", "REM\r\n");
  ASSERT_EQ(mkdir((folder / "folder.vyr").c_str(), 0755), 0);
  // A missing file and the empty path give ENOENT, a folder gives EISDIR, and a path that passes
  // through a plain file gives ENOTDIR.
  ExpectCannotOpen(folder / "missing.vyr", ENOENT);
  ExpectCannotOpen(folder / "folder.vyr", EISDIR);
  ExpectCannotOpen(folder / "plain.vyr/inner.vyr", ENOTDIR);
  ExpectCannotOpen("", ENOENT);
}

TEST(ReadProgramFile, RefusesANamedPipeWithoutWaitingForAWriter) {
  VYR_NATIVE_ONLY(kOnDisk);
  const TScratchFolder folder;
  ASSERT_EQ(mkfifo((folder / "pipe.vyr").c_str(), 0644), 0);
  // The read must fail at once rather than wait for a writer, with the code left at 0.
  ExpectCannotOpen(folder / "pipe.vyr", 0);  // no system reason: it is just no plain file
}

TEST(ReadProgramFile, RefusesAFileWithoutReadPermission) {
  VYR_NATIVE_ONLY(kOnDisk);
  const TScratchFolder folder;
  // The folder is opened to 0755 so the actor can reach the file inside it.
  ASSERT_EQ(chmod(folder.Root().c_str(), 0755), 0);
  const std::string secret = folder / "secret.vyr";
  WriteBytes(secret, "REM\r\n");
  testing::GiveToActor(secret);
  // The file is made write-only, 0200, so reading it in AsActor fails with EACCES.
  ASSERT_EQ(chmod(secret.c_str(), 0200), 0);
  // The lambda returns the error's text, or "read" if nothing was thrown, and that string is
  // compared with the expected message.
  EXPECT_EQ(testing::AsActor([&] {
              try {
                ReadProgramFile(secret);
              } catch (const TVyrError& e) {
                EXPECT_EQ(e.SystemCode(), EACCES);
                return std::string(e.what());
              }
              return "read"s;
            }),
            testing::CannotOpenText(secret));
}

TEST(WriteProgramFile, StoresTheTextUnchanged) {
  VYR_NATIVE_ONLY(kOnDisk);
  const TScratchFolder folder;
  const std::string texts[] = {
      "REM\r\nEND\r\n",
      "",
      "REM \x95\x5C\r\nTEXT 1 1 \x83\x41\r\nEND",
      "bare\nline ends\rand \0 zero"s,
  };
  for (const std::string& text : texts) {
    // The same file is written over each time, and every text, empty, with bare line ends or with
    // a zero byte, must be stored byte for byte.
    WriteProgramFile(folder / "out.vyr", text);
    EXPECT_EQ(ReadBytes(folder / "out.vyr"), text);
  }
}

TEST(WriteProgramFile, DefaultListingIsTenBytes) {
  VYR_NATIVE_ONLY(kOnDisk);
  const TScratchFolder folder;
  WriteProgramFile(folder / "noname.vyr", "REM\r\nEND\r\n");
  // "REM\r\nEND\r\n" is exactly 10 bytes, so the writer adds nothing before or after the text.
  EXPECT_EQ(ReadBytes(folder / "noname.vyr").size(), 10u);
  EXPECT_EQ(ReadProgramFile(folder / "noname.vyr"), "REM\r\nEND\r\n");
}

TEST(WriteProgramFile, FailureKeepsTheOldFile) {
  VYR_NATIVE_ONLY(kOnDisk);
  const TScratchFolder folder;
  WriteBytes(folder / "kept.vyr", "REM old\r\n");
  // A read-only file makes the write fail, with the cannot-create message for that path, and its
  // old contents must remain.
  ASSERT_EQ(chmod((folder / "kept.vyr").c_str(), 0444), 0);
  try {
    WriteProgramFile(folder / "kept.vyr", "REM new\r\n");
    ADD_FAILURE() << "wrote a read-only file";
  } catch (const TVyrError& e) {
    EXPECT_EQ(e.what(), testing::CannotCreateText(folder / "kept.vyr"));
  }
  EXPECT_EQ(ReadBytes(folder / "kept.vyr"), "REM old\r\n");
}

}  // namespace
}  // namespace vyr
