// SPDX-License-Identifier: MIT
// vyr-render end to end: the program is run as a user runs it, and its exit status,
// standard error and output files are checked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "files.h"
#include "lang.h"
#include "run_command.h"
#include "scratch_folder.h"

namespace vyr {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

using TResult = testing::TCommandResult;

class TVyrRender : public ::testing::Test {
 protected:
  fs::path Path(const std::string& name) const { return dir_ / name; }

  // Writes a program (UTF-8 given, stored as code page 932) and gives its path.
  std::string Program(const std::string& name, std::string_view utf8) {
    // Files are stored as code page 932 bytes, the encoding the renderer reads.
    WriteBytes(Path(name), Utf8ToCp932(utf8));
    return Path(name).string();
  }

  // No working folder is given, so callers pass full paths from `Path`. `stdinBytes` becomes the
  // program's standard input.
  TResult Render(const std::vector<std::string>& args, const std::string& stdinBytes = "") {
    testing::TCommandOptions options;
    options.input = stdinBytes;
    return testing::RunCommand(VYR_RENDER, args, options);
  }

  const testing::TScratchFolder folder_;
  const fs::path dir_ = folder_.Root();
};

// The picture the interpreter draws for the listings, run in turn in one session.
TSurface Drawn(const std::vector<std::string>& utf8Listings) {
  // One error list, graphics state and picture are shared by all the listings, so each listing
  // continues from what the previous one left, as the renderer does with several programs.
  TErrorList errors;
  TGraphicsState graphics;
  TPicture picture;
  for (const auto& l : utf8Listings) {
    TTextListing listing(Utf8ToCp932(l));
    RunProgram(listing, errors, graphics, picture);
  }
  return picture.Get();
}

std::string AsString(const std::vector<std::uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Lowercase keywords, a REM line and Japanese text exercise case folding and the code page
// conversion.
const char kHouse[] =
    "rem house\r\nbox 100 50 300 200 0\r\nline 100 200 200 300 2\r\ncircle 450 350 60 6\r\n"
    "paint 450 350 6 6\r\ntext 20 460 0 日本\r\nend\r\n";

TEST_F(TVyrRender, SavesEachFormatAsTheFilesLayerWritesIt) {
  const auto prog = Program("house.vyr", kHouse);
  const TSurface expected = Drawn({kHouse});
  const struct {
    const char* name;
    std::vector<std::uint8_t> (*encode)(const TSurface&);
  } cases[] = {{"a.bmp", EncodeBmp}, {"b.PNG", EncodePng}, {"c.jpg", EncodeJpeg}, {"d.JPEG", EncodeJpeg}};
  for (const auto& c : cases) {
    const TResult r = Render({"-o", Path(c.name).string(), prog});
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.err, "");
    // The saved file must equal the encoder's output for the in-process drawing byte for byte.
    EXPECT_EQ(ReadBytes(Path(c.name)), AsString(c.encode(expected))) << c.name;
  }
}

TEST_F(TVyrRender, ReportsTheErrorWindowAndExitsWithOne) {
  const auto bad = Program("bad.vyr", "LINE 0 0 100 100 1\r\nline\r\nCIRCLE 1 1 999 0\r\n");
  TResult r = Render({"-o", Path("p.bmp").string(), bad});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "  2行：命令の間違い\n");
  // What was drawn before the failure is saved.
  EXPECT_EQ(ReadBytes(Path("p.bmp")), AsString(EncodeBmp(Drawn({"LINE 0 0 100 100 1\r\nline"}))));

  const auto range = Program("range.vyr", "REM\r\nCIRCLE 1 1 999 0\r\n");
  r = Render({range});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "  2行：\"999\"は範囲外の数字です\n");
}

// 纊 and ≒ in their second codes (NEC's copy of the IBM extensions, NEC's row 13) draw as the
// characters' preferred codes draw them, are quoted as the characters on standard error, and
// keep their bytes in the listing written back.
TEST_F(TVyrRender, SecondCodesDrawAndReadAsTheirCharacters) {
  const std::string second = "\xed\x40\x87\x90";
  WriteBytes(Path("text.vyr"), "text 10 20 0 " + second + "\r\nLINE " + second + " 1 2 2 1\r\n");
  const TResult r = Render({"-o", Path("p.bmp").string(), "--listing", Path("out.vyr").string(), Path("text.vyr")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "  2行：\"纊≒\"は数字ではありません\n");
  // The expected drawing uses the characters themselves, which convert to their preferred codes,
  // and must give the same picture as the second codes.
  EXPECT_EQ(ReadBytes(Path("p.bmp")), AsString(EncodeBmp(Drawn({"TEXT 10 20 0 纊≒\r\nLINE"}))));
  EXPECT_EQ(ReadBytes(Path("out.vyr")), "TEXT 10 20 0 " + second + "\r\nLINE " + second + " 1 2 2 1\r\n");
}

TEST_F(TVyrRender, ProgramsShareOneSession) {
  const auto first = Program("1.vyr", "LINE 0 10 640 10 2\r\nOOPS\r\n");
  const auto second = Program("2.vyr", "end\r\nLINE 0 20 640 20 1\r\n");  // ends before clearing
  const TResult r = Render({"-o", Path("p.bmp").string(), "--listing", Path("out.vyr").string(), first, second});
  // An error in the first program does not fail the run, because the last program ran cleanly. The
  // second program's `end` stops it before its LINE.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "  2行：命令の間違い\n");
  const TSurface expected = Drawn({"LINE 0 10 640 10 2\r\nOOPS\r\n", "end\r\nLINE 0 20 640 20 1\r\n"});
  // Row 470 is y 10, where the first program's line was drawn; the picture keeps it across the two
  // programs.
  EXPECT_EQ(expected.Pixel(5, 470), 0x0000FFu);
  EXPECT_EQ(ReadBytes(Path("p.bmp")), AsString(EncodeBmp(expected)));
  // Only the last program's listing is written, with keywords in upper case.
  EXPECT_EQ(ReadBytes(Path("out.vyr")), "END\r\nLINE 0 20 640 20 1\r\n");
}

TEST_F(TVyrRender, ReadsStandardInputAsAProgramFile) {
  // LF, a lone CR and a missing final line end are all accepted. Leading spaces and keyword case
  // are normalised, the text bytes are kept, and the last line stays without a line end.
  const TResult r = Render({"--listing", Path("l.vyr").string(), "-"}, "  line 1 1 5 5 1\nrem \x93\xfa\x96\x7b\rend");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(Path("l.vyr")), "LINE 1 1 5 5 1\r\nREM \x93\xfa\x96\x7b\r\nEND");
}

TEST_F(TVyrRender, APictureNeverMadeIsSavedWhite) {
  const auto empty = Program("e.vyr", "\r\n");
  const TResult r = Render({"-o", Path("w.png").string(), empty});
  EXPECT_EQ(r.status, 0);
  // A program that draws nothing saves a blank full-size surface.
  EXPECT_EQ(ReadBytes(Path("w.png")), AsString(EncodePng(TSurface(kPictureWidth, kPictureHeight))));
}

TEST_F(TVyrRender, UsageAndFileErrorsExitWithTwoAndKeepExistingOutput) {
  const auto prog = Program("p.vyr", "LINE 0 0 10 10 1\r\n");
  WriteBytes(Path("keep.png"), "precious");
  // A named pipe must be refused as a program without being opened for reading, or the test would
  // hang.
  ASSERT_EQ(mkfifo(Path("pipe.vyr").c_str(), 0644), 0);  // refused at once, never waited on
  const struct {
    std::vector<std::string> args;
    std::string mentions;
  } cases[] = {
      {{}, "PROGRAM"},
      {{"-o", Path("x.gif").string(), prog}, "x.gif"},
      {{"-o", Path("noext").string(), prog}, "noext"},
      {{"--bogus", prog}, "--bogus"},
      {{"-o"}, "-o"},
      {{"-o", Path("keep.png").string(), Path("missing.vyr").string()}, "missing.vyr"},
      {{"-o", Path("keep.png").string(), dir_.string()}, dir_.string()},
      {{"-o", Path("keep.png").string(), Path("pipe.vyr").string()}, "pipe.vyr"},
      {{"-o", Path("no/such/dir/x.png").string(), prog}, "x.png"},
      {{"--listing", Path("no/such/dir/l.vyr").string(), prog}, "l.vyr"},
      // One file cannot take both the picture and the listing, in either order or spelling.
      {{"-o", Path("keep.png").string(), "--listing", Path("keep.png").string(), prog}, "share one file"},
      {{"--listing=" + Path("keep.png").string(), "--output=" + Path("keep.png").string(), prog}, "share one file"},
  };
  for (const auto& c : cases) {
    const TResult r = Render(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << joined << ": " << r.err;
    // Every refusal starts its message with the program's name, whatever the error.
    EXPECT_EQ(r.err.rfind("vyr-render: ", 0), 0u) << r.err;
  }
  // No refused run writes its picture, so the existing file keeps its bytes.
  EXPECT_EQ(ReadBytes(Path("keep.png")), "precious");
  EXPECT_FALSE(fs::exists(Path("x.gif")));
}

// The help and the refusals list the formats the same way, in words a user can type back.
TEST_F(TVyrRender, TheFormatsAreListedAsTheyAreAccepted) {
  const std::string help = Render({"--help"}).out;
  for (const char* line : {
           "       vyr-render --class OUTDIR [--jobs N] [--format png|bmp|jpg] [--errors-first] [--roster FILE]\n"
           "                  [--reference MODEL [--tolerance N] [--sort closeness]] [--print-one-per-page]\n"
           "                  PROGRAM|FOLDER|ARCHIVE...\n",
           "  -o, --output PICTURE  save the picture after the last run: .bmp, .jpg, .jpeg or .png\n",
           "      --format FORMAT   png (default), bmp or jpg\n",
       }) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
  const auto prog = Program("p.vyr", "LINE 0 0 10 10 1\r\n");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"-o", "x.gif", prog}, "cannot tell the picture format of 'x.gif': use .bmp, .jpg, .jpeg or .png"},
      {{"--class", Path("o").string(), "--format=jpeg", prog}, "--format takes png, bmp or jpg, not 'jpeg'"},
  };
  for (const auto& c : cases) {
    const TResult r = Render(c.args);
    EXPECT_EQ(r.status, 2) << c.err;
    // The whole of standard error is compared: the message, then the line pointing to `--help`.
    EXPECT_EQ(r.err, "vyr-render: " + c.err + "\nTry 'vyr-render --help'.\n");
  }
}

TEST_F(TVyrRender, HelpAndVersion) {
  TResult r = Render({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("usage: vyr-render [-o PICTURE] [--listing FILE] PROGRAM..."), std::string::npos);
  r = Render({"--version"});
  EXPECT_EQ(r.status, 0);
  // Only the start of the version line is checked, so the version number itself can change.
  EXPECT_EQ(r.out.rfind("vyr-render ", 0), 0u);
}

}  // namespace
}  // namespace vyr
