// SPDX-License-Identifier: MIT
// Bad input, run through vyr-render as a user runs it and through the file reader: each case
// ends in the language's message or a clear error, never a crash, a hang or a lost file,
// and a run's memory stays within a few times the size of its program.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "files.h"
#include "keywords.h"
#include "lang.h"
#include "message_texts.h"
#include "ordinary_user.h"
#include "run_command.h"
#include "scratch_folder.h"

namespace vyr {
namespace {

using namespace std::string_literals;
using testing::ReadBytes;
using testing::TScratchFolder;
using testing::WriteBytes;

using TOutcome = testing::TCommandResult;

// Runs vyr-render with the arguments, as the superuser or, unprivileged, as the acting user
// (nobody), whom the permission bits stop, and gives its exit status, standard error and
// peak memory.
TOutcome Render(const std::vector<std::string>& args, bool unprivileged = false) {
  testing::TCommandOptions options;
  options.asActor = unprivileged;
  return testing::RunCommand(VYR_RENDER, args, options);
}

// The reader's verdict on a path: its text, or the message it throws.
std::string Read(const std::string& path) {
  try {
    return ReadProgramFile(path);
  } catch (const TVyrError& e) {
    return "error: "s + e.what();
  }
}

std::string CannotOpen(const std::string& path) { return "error: " + testing::CannotOpenText(path); }

// The error lines of a run of the text, as the error window would show them, in UTF-8.
std::string RunErrors(const std::string& text) {
  TTextListing listing(text);
  TErrorList errors;
  TGraphicsState graphics;
  TPicture picture;
  RunProgram(listing, errors, graphics, picture);
  std::string out;
  for (const std::string& line : errors.lines) out += Cp932ToUtf8(line) + "\n";
  return out;
}

std::string WhitePicture() {
  const auto bmp = EncodeBmp(TSurface(kPictureWidth, kPictureHeight));
  return std::string(bmp.begin(), bmp.end());
}

// A folder that others may enter, for the cases that run as nobody.
void OpenToAll(const TScratchFolder& folder) { ASSERT_EQ(chmod(folder.Root().c_str(), 0755), 0); }

// Small programs of bad bytes: what the reader gives, and what a run reports and leaves as
// its listing.
struct TBytesCase {
  const char* what;
  std::string bytes;
  std::string text;     // the reader's text
  int status;           // vyr-render's exit status
  std::string err;      // its standard error, UTF-8
  std::string listing;  // the listing it writes back
};

std::string EveryByte() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  return bytes + "\0LINE 0 0 9 9 1\r\n"s;
}

// What the reader makes of EveryByte(): both line-end bytes end a line, the zero ends the text.
std::string EveryByteText() {
  std::string text;
  for (int b = 1; b < 256; ++b) text += b == '\r' || b == '\n' ? "\r\n"s : std::string(1, static_cast<char>(b));
  return text;
}

// The listing a run leaves of it: three lines, small letters raised (they all stand before
// the first lead byte), the last without a line end as in the file.
std::string EveryByteListing() {
  std::string listing;
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n')
      listing += "\r\n";
    else
      listing += static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
  }
  return listing;
}

TEST(BadInput, SmallFilesOfBadBytes) {
  const std::string nines(240, '9');
  const std::string zeros(200, '0');
  const std::string fewZeros(60, '0');
  const TBytesCase cases[] = {
      {"an empty file", "", "", 0, "", ""},
      {"zero bytes only", std::string(1000, '\0'), "", 0, "", ""},
      {"every byte value", EveryByte(), EveryByteText(), 1, "  1行：命令の間違い\n", EveryByteListing()},
      {"half a character at the end of a line", "text 10 100 0 A\x82\r\nREM \x82\r\nEND\r\n",
       "text 10 100 0 A\x82\r\nREM \x82\r\nEND\r\n", 0, "", "TEXT 10 100 0 A\x82\r\nREM \x82\r\nEND\r\n"},
      {"half a character at the end of the file", "REM\nTEXT 10 100 0 \x82\xa0\x82",
       "REM\r\nTEXT 10 100 0 \x82\xa0\x82", 0, "", "REM\r\nTEXT 10 100 0 \x82\xa0\x82"},
      {"a lead byte before each line end", "REM \x81\rREM \x9f\nREM \xfc\r\n", "REM \x81\r\nREM \x9f\r\nREM \xfc\r\n",
       0, "", "REM \x81\r\nREM \x9f\r\nREM \xfc\r\n"},
      {"two hundred leading zeros", "LINE " + zeros + "5 0 7 0 1\r\n", "LINE " + zeros + "5 0 7 0 1\r\n", 0, "",
       "LINE " + zeros + "5 0 7 0 1\r\n"},
      {"leading zeros after a sign and a prefix", "LINE 5 -" + fewZeros + " $" + fewZeros + "FF 0 1\r\n",
       "LINE 5 -" + fewZeros + " $" + fewZeros + "FF 0 1\r\n", 0, "",
       "LINE 5 -" + fewZeros + " $" + fewZeros + "FF 0 1\r\n"},
      {"a number of 240 digits", "LINE " + nines + " 0 0 0 0\r\n", "LINE " + nines + " 0 0 0 0\r\n", 1,
       "  1行：\"" + nines + "\"は数字ではあ\n", "LINE " + nines + " 0 0 0 0\r\n"},
      {"a number of 300 digits, cut with its line", "LINE 1 2 3 4 " + std::string(300, '1') + "\r\n",
       "LINE 1 2 3 4 " + std::string(300, '1') + "\r\n", 1, "  1行：\"" + std::string(242, '1') + "\"は数字では\n",
       "LINE 1 2 3 4 " + std::string(242, '1') + "\r\n"},
      {"a hexadecimal number of nine digits", "LINE $100000000 0 0 0 0\r\n", "LINE $100000000 0 0 0 0\r\n", 1,
       "  1行：\"$100000000\"は数字ではありません\n", "LINE $100000000 0 0 0 0\r\n"},
  };
  for (const TBytesCase& c : cases) {
    const TScratchFolder folder;
    const std::string program = folder / "p.vyr";
    WriteBytes(program, c.bytes);
    EXPECT_EQ(Read(program), c.text) << c.what;
    const TOutcome o = Render({"-o", folder / "p.bmp", "--listing", folder / "l.vyr", program});
    EXPECT_EQ(o.status, c.status) << c.what;
    EXPECT_EQ(o.err, c.err) << c.what;
    EXPECT_EQ(ReadBytes(folder / "l.vyr"), c.listing) << c.what;
    if (c.text.empty()) {
      EXPECT_EQ(ReadBytes(folder / "p.bmp"), WhitePicture()) << c.what;
    }
  }
}

// Every argument of every statement at both ends of its range and one past each end. The
// programs are read by the reader and run in one session of vyr-render, which prints one
// error line for each program whose run fails.
TEST(BadInput, EveryArgumentAtAndPastTheEndsOfItsRange) {
  const TScratchFolder folder;
  std::vector<std::string> args;
  std::string expected;
  int n = 0;
  for (const TKeyword& k : kKeywords) {
    if (k.argCount == 0) continue;
    const std::string keyword(k.prefix.substr(0, k.prefix.size() - 1));
    for (int arg = 0; arg < k.argCount; ++arg) {
      const TRange r = k.ranges[static_cast<std::size_t>(arg)];
      const std::int64_t values[] = {std::int64_t{r.min} - 1, r.min, r.max, std::int64_t{r.max} + 1};
      for (const std::int64_t v : values) {
        std::string line = keyword;
        for (int a = 0; a < k.argCount; ++a)
          line.append(" ").append(std::to_string(a == arg ? v : k.ranges[static_cast<std::size_t>(a)].min));
        if (k.kind == skText) line += " EDGE";
        const bool inRange = v >= r.min && v <= r.max;
        const std::string error = inRange ? "" : "  1行：\"" + std::to_string(v) + "\"は範囲外の数字です\n";
        const std::string path = folder / ("case" + std::to_string(++n) + ".vyr");
        WriteBytes(path, line + "\r\n");
        EXPECT_EQ(RunErrors(Read(path)), error) << line;
        args.push_back(path);
        expected += error;
      }
    }
  }
  args.insert(args.begin(), {"-o", folder / "p.bmp"});
  const TOutcome o = Render(args);
  EXPECT_EQ(o.err, expected);
  EXPECT_EQ(o.status, 1);  // the last case is one past the end
}

TEST(BadInput, ProgramsThatAreNoReadableFile) {
  const TScratchFolder folder;
  OpenToAll(folder);
  WriteBytes(folder / "good.vyr", "LINE 0 0 9 9 1\r\n");
  WriteBytes(folder / "keep.bmp", "precious");
  ASSERT_EQ(mkdir((folder / "folder.vyr").c_str(), 0755), 0);
  ASSERT_EQ(symlink("good.vyr", (folder / "link.vyr").c_str()), 0);
  ASSERT_EQ(symlink("missing.vyr", (folder / "dangling.vyr").c_str()), 0);
  ASSERT_EQ(symlink("loop.vyr", (folder / "loop.vyr").c_str()), 0);
  ASSERT_EQ(mkfifo((folder / "pipe.vyr").c_str(), 0644), 0);
  WriteBytes(folder / "secret.vyr", "REM\r\n");
  ASSERT_EQ(chmod((folder / "secret.vyr").c_str(), 0), 0);

  EXPECT_EQ(Read(folder / "link.vyr"), "LINE 0 0 9 9 1\r\n") << "a link is read through";
  EXPECT_EQ(Render({folder / "link.vyr"}).status, 0);

  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"folder.vyr", "Is a directory"},
      {"dangling.vyr", "No such file or directory"},
      {"loop.vyr", "Too many levels of symbolic links"},
      {"missing.vyr", "No such file or directory"},
  };
  // A named pipe is refused at once rather than waited on.
  EXPECT_EQ(Read(folder / "pipe.vyr"), CannotOpen(folder / "pipe.vyr"));
  for (const auto& c : cases) {
    const std::string path = folder / c.name;
    EXPECT_EQ(Read(path), CannotOpen(path)) << c.name;
    const TOutcome o = Render({"-o", folder / "keep.bmp", path});
    EXPECT_EQ(o.status, 2) << c.name;
    EXPECT_EQ(o.err, "vyr-render: cannot read '" + path + "': " + c.reason + "\n") << c.name;
  }

  // Without read permission, for a user that the bits stop.
  const std::string secret = folder / "secret.vyr";
  EXPECT_EQ(testing::AsActor([&] { return Read(secret); }), CannotOpen(secret));
  const TOutcome o = Render({"-o", folder / "keep.bmp", secret}, geteuid() == 0);
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "vyr-render: cannot read '" + secret + "': Permission denied\n");
  EXPECT_EQ(ReadBytes(folder / "keep.bmp"), "precious");
}

TEST(BadInput, OutputThatCannotBeWrittenLeavesTheOldFile) {
  const TScratchFolder folder;
  OpenToAll(folder);
  WriteBytes(folder / "p.vyr", "LINE 0 0 9 9 1\r\n");
  // A folder that nobody else may write to, with a file in it that only its owner may write
  // (so neither a rename nor a write in place may replace it).
  ASSERT_EQ(mkdir((folder / "locked").c_str(), 0755), 0);
  WriteBytes(folder / "locked/old.bmp", "precious");
  // A file whose write bits were all taken away, which even the superuser may not replace.
  WriteBytes(folder / "readonly.bmp", "precious");
  ASSERT_EQ(chmod((folder / "readonly.bmp").c_str(), 0444), 0);
  WriteBytes(folder / "readonly.vyr", "precious");
  ASSERT_EQ(chmod((folder / "readonly.vyr").c_str(), 0444), 0);

  const struct {
    std::vector<std::string> args;
    std::string target;
    bool unprivileged;
  } cases[] = {
      {{"-o", folder / "locked/old.bmp"}, folder / "locked/old.bmp", true},
      {{"-o", folder / "locked/new.bmp"}, folder / "locked/new.bmp", true},
      {{"--listing", folder / "locked/old.bmp"}, folder / "locked/old.bmp", true},
      {{"-o", folder / "readonly.bmp"}, folder / "readonly.bmp", false},
      {{"--listing", folder / "readonly.vyr"}, folder / "readonly.vyr", false},
      {{"-o", folder / "p.vyr/x.bmp"}, folder / "p.vyr/x.bmp", false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(folder / "p.vyr");
    const TOutcome o = Render(args, c.unprivileged && geteuid() == 0);
    EXPECT_EQ(o.status, 2) << c.target;
    EXPECT_EQ(o.err, "vyr-render: cannot write '" + c.target + "': " + testing::CannotCreateText(c.target) + "\n")
        << c.target;
  }
  EXPECT_EQ(ReadBytes(folder / "locked/old.bmp"), "precious");
  EXPECT_EQ(ReadBytes(folder / "readonly.bmp"), "precious");
  EXPECT_EQ(ReadBytes(folder / "readonly.vyr"), "precious");
  EXPECT_FALSE(std::filesystem::exists(folder / "locked/new.bmp"));

  // The files layer itself, for a user that the bits of the folder and the file stop.
  const std::string locked = folder / "locked/old.bmp";
  EXPECT_EQ(testing::AsActor([&]() -> std::string {
              try {
                WriteBmpFile(locked, TSurface(kPictureWidth, kPictureHeight));
              } catch (const TVyrError& e) {
                return e.what();
              }
              return "written";
            }),
            testing::CannotCreateText(locked));
  EXPECT_EQ(ReadBytes(locked), "precious");
}

// What the user may write is written, also where a rename would not keep the file what it
// was: in a folder the user may not write, and a file with a second name. It is written in
// place, so its links and owner stay.
TEST(BadInput, OutputThatMayBeWrittenInPlaceIsWritten) {
  const TScratchFolder folder;
  OpenToAll(folder);
  const bool root = geteuid() == 0;
  WriteBytes(folder / "p.vyr", "line 0 0 9 9 1\r\n");
  ASSERT_EQ(mkdir((folder / "locked").c_str(), 0755), 0);
  const std::string names[] = {"locked/out.bmp", "locked/out.png", "locked/out.vyr", "linked.jpg"};
  for (const std::string& name : names) {
    WriteBytes(folder / name, "old");
    testing::GiveToActor(folder / name);
  }
  ASSERT_EQ(link((folder / "linked.jpg").c_str(), (folder / "locked/other-name.jpg").c_str()), 0);
  testing::GiveToActor(folder / "locked");
  ASSERT_EQ(chmod((folder / "locked").c_str(), 0555), 0);

  for (const char* picture : {"locked/out.bmp", "locked/out.png", "linked.jpg"}) {
    const std::string ext = std::string(picture).substr(std::string(picture).size() - 4);
    const TOutcome reference = Render({"-o", folder / ("reference" + ext), folder / "p.vyr"});
    ASSERT_EQ(reference.status, 0);
    const TOutcome o = Render({"-o", folder / picture, "--listing", folder / "locked/out.vyr", folder / "p.vyr"}, root);
    EXPECT_EQ(o.status, 0) << picture << ": " << o.err;
    EXPECT_EQ(ReadBytes(folder / picture), ReadBytes(folder / ("reference" + ext))) << picture;
  }
  EXPECT_EQ(ReadBytes(folder / "locked/out.vyr"), "LINE 0 0 9 9 1\r\n");
  EXPECT_EQ(ReadBytes(folder / "locked/other-name.jpg"), ReadBytes(folder / "linked.jpg"));
  struct stat info {};
  ASSERT_EQ(stat((folder / "linked.jpg").c_str(), &info), 0);
  EXPECT_EQ(info.st_nlink, 2u);
  EXPECT_EQ(info.st_uid, testing::ActorUid());
}

// A small memory file system stands for a full disk.
class TFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_ = folder_ / "disk";
    ASSERT_EQ(mkdir(disk_.c_str(), 0755), 0);
    if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=64k") != 0)
      GTEST_SKIP() << "cannot mount a small file system here";
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) umount(disk_.c_str());
  }
  TScratchFolder folder_;
  std::string disk_;
  bool mounted_ = false;
};

TEST_F(TFullDisk, ASaveThatDoesNotFitLeavesTheOldFileAndNothingElse) {
  WriteBytes(folder_ / "p.vyr", "LINE 0 0 9 9 1\r\n");
  std::string big;
  for (int i = 0; i < 10000; ++i) big += "REM A LINE OF THE LISTING\r\n";
  WriteBytes(folder_ / "big.vyr", big);
  WriteBytes(disk_ + "/old.bmp", "precious");
  WriteBytes(disk_ + "/old.vyr", "precious");

  const struct {
    std::vector<std::string> args;
    std::string target;
  } cases[] = {
      {{"-o", disk_ + "/old.bmp", folder_ / "p.vyr"}, disk_ + "/old.bmp"},
      {{"-o", disk_ + "/new.bmp", folder_ / "p.vyr"}, disk_ + "/new.bmp"},
      {{"--listing", disk_ + "/old.vyr", folder_ / "big.vyr"}, disk_ + "/old.vyr"},
  };
  for (const auto& c : cases) {
    const TOutcome o = Render(c.args);
    EXPECT_EQ(o.status, 2) << c.target;
    EXPECT_EQ(o.err, "vyr-render: cannot write '" + c.target + "': " + testing::kWriteErrorText + "\n") << c.target;
  }
  EXPECT_EQ(ReadBytes(disk_ + "/old.bmp"), "precious");
  EXPECT_EQ(ReadBytes(disk_ + "/old.vyr"), "precious");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(disk_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"old.bmp", "old.vyr"})) << "no half-written file is left";
}

// Under the address sanitizer every allocation carries shadow and quarantine, so a run's
// memory says nothing of the program's own.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kInstrumented = true;
#else
constexpr bool kInstrumented = false;
#endif

// The memory a run may take: a few times its program's bytes, a little for each line, and
// room for the picture and the libraries.
long MemoryBoundKb(std::size_t bytes, std::size_t lines) {
  if (kInstrumented) return std::numeric_limits<long>::max();
  return static_cast<long>((4 * bytes + 64 * lines) / 1024) + 64 * 1024;
}

TEST(BadInput, ALineOf100Megabytes) {
  const TScratchFolder folder;
  const std::string program = folder / "long.vyr";
  const std::size_t digits = 100u << 20;
  {
    std::ofstream out(program, std::ios::binary);
    out << "line 1 2 3 4 ";
    const std::string chunk(1 << 20, '9');
    for (std::size_t i = 0; i < digits; i += chunk.size()) out << chunk;
  }
  {
    // Gone before vyr-render starts: a child is charged with what its parent held at the fork.
    const std::string text = Read(program);
    EXPECT_EQ(text.size(), 13 + digits);
    EXPECT_EQ(text.substr(0, 14), "line 1 2 3 4 9");
  }

  const TOutcome o = Render({"--listing", folder / "l.vyr", program});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "  1行：\"" + std::string(242, '9') + "\"は数字では\n");
  EXPECT_EQ(ReadBytes(folder / "l.vyr"), "LINE 1 2 3 4 " + std::string(242, '9'))
      << "the line keeps its first 255 bytes";
  EXPECT_LE(o.peakKb, MemoryBoundKb(13 + digits, 1));
  RecordProperty("peak_memory_kb", std::to_string(o.peakKb));
}

TEST(BadInput, TenMillionLines) {
  const TScratchFolder folder;
  const std::string program = folder / "many.vyr";
  // Remarks, empty lines and remarks between blanks in small letters, in turn.
  const std::string block = "REM\n\n  rem x  \r\n\r";
  constexpr int kBlocks = 2'500'000;
  {
    std::string chunk;
    for (int i = 0; i < 10000; ++i) chunk += block;
    std::ofstream out(program, std::ios::binary);
    for (int i = 0; i < kBlocks / 10000; ++i) out << chunk;
  }
  {
    const std::string text = Read(program);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 * kBlocks) << "every line end becomes CR LF";
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4 * kBlocks);
  }

  const TOutcome o = Render({"--listing", folder / "l.vyr", program});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err, "");
  const std::string listing = ReadBytes(folder / "l.vyr");
  const std::string normalised = "REM\r\nREM X\r\n";
  EXPECT_EQ(listing.size(), normalised.size() * kBlocks) << "the empty lines are gone, the rest normalised";
  EXPECT_EQ(listing.substr(0, 2 * normalised.size()), normalised + normalised);
  EXPECT_EQ(listing.substr(listing.size() - normalised.size()), normalised);
  EXPECT_LE(o.peakKb, MemoryBoundKb(block.size() * kBlocks, 4 * kBlocks));
  RecordProperty("peak_memory_kb", std::to_string(o.peakKb));
}

}  // namespace
}  // namespace vyr
