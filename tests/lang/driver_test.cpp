// SPDX-License-Identifier: MIT
#include "driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <tuple>

#include "codec.h"
#include "pixels.h"
#include "primitives.h"
#include "scratch_folder.h"

namespace vyr {

// Readable failure messages for the walk's records (found by GoogleTest in their namespace).
static void PrintTo(const TRunResult& r, std::ostream* out) {
  *out << "{end " << int{r.end} << ", line " << r.line << ", \"" << Cp932ToUtf8(r.message) << "\"}";
}
static void PrintTo(const TRunStep& s, std::ostream* out) {
  *out << "{line " << s.line << ", kind " << int{s.kind} << ", values";
  for (const std::int32_t v : s.values) *out << ' ' << v;
  *out << ", \"" << Cp932ToUtf8(s.text) << "\"}";
}

namespace {

struct TSession {
  TErrorList errors;
  TGraphicsState graphics;
  TPicture picture;
  // Runs the UTF-8 listing and gives the listing's text afterwards (UTF-8).
  std::string operator()(std::string_view text) {
    TTextListing listing(Utf8ToCp932(text));
    RunProgram(listing, errors, graphics, picture);
    return Cp932ToUtf8(listing.Text());
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& l : errors.lines) out.push_back(Cp932ToUtf8(l));
    return out;
  }
  TColor At(int x, int y) { return testing::At(picture.Get(), x, y); }
};

TEST(TrimSpaces, RemovesBlanksOnly) {
  EXPECT_EQ(TrimSpaces("  LINE 1  "), "LINE 1");
  EXPECT_EQ(TrimSpaces("   "), "");
  EXPECT_EQ(TrimSpaces("\tA \t"), "\tA \t");
  EXPECT_EQ(TrimSpaces(Utf8ToCp932("　A　")), Utf8ToCp932("　A　"));
  EXPECT_EQ(TrimSpaces("A  B"), "A  B");
}

TEST(UpperLine, RaisesSingleByteLettersOnly) {
  EXPECT_EQ(UpperLine("line 10 x1f"), "LINE 10 X1F");
  // The trail byte of this character is 'a' (0x61); it is left alone.
  EXPECT_EQ(UpperLine("\x83\x61z"), "\x83\x61Z");
  EXPECT_EQ(UpperLine(Utf8ToCp932("ｱa")), Utf8ToCp932("ｱA"));
}

// The ends of both lead byte ranges, and the bytes just outside them: after a lead byte the
// 'a' is a trail byte and stays; after any other byte it is a letter and is raised.
TEST(UpperLine, TakesExactlyTheLeadBytesAsTheStartOfACharacter) {
  const struct {
    unsigned char first;
    bool lead;
  } cases[] = {{0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
               {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFD, false}};
  for (const auto& c : cases) {
    const std::string line{static_cast<char>(c.first), 'a', 'b'};
    const std::string raised{static_cast<char>(c.first), c.lead ? 'a' : 'A', 'B'};
    EXPECT_EQ(UpperLine(line), raised) << std::hex << int{c.first};
  }
  // A run leaves the trail bytes of its listing as they are.
  TTextListing listing("rem \x9f\x61\xfc\x61");
  TErrorList errors;
  TGraphicsState graphics;
  TPicture picture;
  RunProgram(listing, errors, graphics, picture);
  EXPECT_EQ(listing.Text(), "REM \x9f\x61\xfc\x61");
}

TEST(RunProgram, NormalisesTheListing) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"REM\r\nEND\r\n", "REM\r\nEND\r\n"},
      {"  line 10 10 100 100 1\r\n", "LINE 10 10 100 100 1\r\n"},
      {"\r\n\r\nrem a\r\n\r\n\r\nend", "REM A\r\nEND"},
      {"REM\r\n   \r\nEND\r\n", "REM\r\n\r\nEND\r\n"},
      {"REM\r\nEND\r\n   ", "REM\r\nEND\r\n"},
      {"text 10 20 1 hello\n", "TEXT 10 20 1 HELLO\r\n"},
  };
  for (const auto& c : cases) {
    TSession run;
    EXPECT_EQ(run(c.before), c.after) << c.before;
  }
}

TEST(RunProgram, CutsLinesTo255BytesBeforeTrimming) {
  TSession run;
  const std::string line = std::string(100, ' ') + "REM" + std::string(197, 'x');
  const std::string after = run(line + "\r\nEND\r\n");
  EXPECT_EQ(after, "REM" + std::string(152, 'X') + "\r\nEND\r\n");
  // A double-byte character across the 255th byte is dropped whole.
  const std::string kanji = "REM" + std::string(251, 'A') + "日";
  EXPECT_EQ(run(kanji), "REM" + std::string(251, 'A'));
}

TEST(RunProgram, EndTable) {
  {  // one empty line: only the graphics window is shown
    TSession run;
    run.errors.lines = {"old"};
    run.errors.visible = true;
    EXPECT_EQ(run("\r\n"), "\r\n");
    EXPECT_TRUE(run.graphics.visible);
    EXPECT_TRUE(run.errors.visible);
    EXPECT_EQ(run.errors.lines.size(), 1u);
    EXPECT_FALSE(run.picture.IsMade());
  }
  for (const char* listing : {"", "\r\n\r\n", "   \r\nLINE 0 0 10 10 0", "end\r\nLINE 0 0 10 10 0", "ENDING"}) {
    TSession run;
    TSurface& s = run.picture.Get();
    DrawLine(s, {0, 5, 10, 5, 1});
    run.errors.visible = true;
    run.errors.lines = {"old"};
    run(listing);
    EXPECT_FALSE(run.errors.visible) << listing;
    EXPECT_TRUE(run.errors.lines.empty()) << listing;
    EXPECT_EQ(run.At(0, 5), 0xFF0000u) << listing << ": an earlier drawing stays";
  }
  {  // REM, END clears the picture and draws nothing
    TSession run;
    DrawLine(run.picture.Get(), {0, 5, 10, 5, 1});
    run("REM\r\nEND\r\n");
    EXPECT_EQ(run.At(0, 5), 0xFFFFFFu);
    EXPECT_FALSE(run.errors.visible);
  }
  {  // END on a later line stops the run there
    TSession run;
    run("LINE 0 0 10 0 1\r\nENDING\r\nLINE 0 5 10 5 1\r\nBAD");
    EXPECT_EQ(run.At(0, 0), 0xFF0000u);
    EXPECT_EQ(run.At(0, 5), 0xFFFFFFu);
    EXPECT_FALSE(run.errors.visible);
  }
  {  // no END: runs to the last line
    TSession run;
    run("LINE 0 0 10 0 1\r\nLINE 0 5 10 5 2");
    EXPECT_EQ(run.At(0, 5), 0x0000FFu);
  }
}

TEST(RunProgram, ReportsTheFirstFailingLineOnly) {
  const struct {
    const char* listing;
    const char* error;
  } cases[] = {
      {"REM\r\nLINE 0 0 10 10 1\r\nLINE\r\nBOX 1\r\nFOO", "  3行：命令の間違い"},
      {"REM\r\n\r\nREM\r\nLINE 1\r\nFOO", "  3行：設定値が足りません"},
      {"REM\r\n   \r\nLINE 0 0 1 1 1", "  2行：命令の間違い"},
      {"REM\r\n\tLINE 0 0 1 1 1", "  2行：命令の間違い"},
      {"REM\r\nREM\r\nREM\r\nREM\r\nREM\r\nREM\r\nREM\r\nREM\r\nREM\r\nREM\r\nREM\r\nCIRCLE 1 2 999 0",
       " 12行：\"999\"は範囲外の数字です"},
  };
  for (const auto& c : cases) {
    TSession run;
    run(c.listing);
    EXPECT_TRUE(run.errors.visible) << c.listing;
    EXPECT_EQ(run.Errors(), std::vector<std::string>{c.error}) << c.listing;
  }
  std::string many;
  for (int i = 0; i < 1233; ++i) many += "REM\r\n";
  TSession run;
  run(many + "X");
  EXPECT_EQ(run.Errors(), std::vector<std::string>{"1234行：命令の間違い"});
}

TEST(RunProgram, DrawsBeforeTheFailureAndTheNextRunStartsClean) {
  TSession run;
  run("LINE 0 0 10 0 1\r\nBAD\r\nLINE 0 5 10 5 1");
  EXPECT_EQ(run.At(0, 0), 0xFF0000u);
  EXPECT_EQ(run.At(0, 5), 0xFFFFFFu);
  run.errors.Hide();
  run.graphics.visible = false;
  run("REM\r\nEND");
  EXPECT_TRUE(run.graphics.visible);
  EXPECT_FALSE(run.errors.visible);
  EXPECT_TRUE(run.errors.lines.empty());
}

TEST(RunProgram, EachRunStartsOnAPictureClearedToItsLastRow) {
  TSession run;
  run("BOX 0 0 640 480 1");  // the outline of the whole picture: every edge row and column
  ASSERT_EQ(run.At(0, 0), 0xFF0000u);
  ASSERT_EQ(run.At(640, 480), 0xFF0000u);
  run("REM");
  EXPECT_EQ(run.At(0, 0), 0xFFFFFFu) << "the old bottom row was kept";
  EXPECT_EQ(run.At(639, 0), 0xFFFFFFu);
  EXPECT_EQ(run.At(640, 480), 0xFFFFFFu) << "the old right column was kept";
}

TEST(RunProgram, TextAndPaintAfterText) {
  TSession run;
  run("text 0 480 0 abc\r\npaint 300 300 1 0");
  EXPECT_EQ(run.At(300, 300), 0xFF0000u);
  EXPECT_FALSE(run.errors.visible);
}

// One listing of each end, as a user would type it, and the record of its run.
const struct TEndCase {
  const char* listing;  // UTF-8
  TRunEnd end;
  int line;
  const char* message;  // UTF-8
} kEndCases[] = {
    {"\r\n", reEmptyLine, 0, ""},
    {"", reNothingToRun, 0, ""},
    {"\r\n\r\n", reNothingToRun, 0, ""},
    {"   \r\nLINE 0 0 10 10 0", reNothingToRun, 0, ""},
    {"end\r\nLINE 0 0 10 10 0", reEndFirst, 0, ""},
    {"LINE 0 0 10 0 1\r\nENDING\r\nLINE 0 5 10 5 1\r\nBAD", reEndStatement, 0, ""},
    {"LINE 0 0 10 0 1\r\nrem", reLastLine, 0, ""},
    {"REM\r\n\r\nLINE 0 0 10 0 1\r\n  foo 1", reUnknownStatement, 3, "命令の間違い"},
    {"REM\r\n\r\nREM\r\ncircle 1 2 999 0\r\nFOO", reBadArguments, 3, "\"999\"は範囲外の数字です"},
};

TEST(RunProgram, TellsHowTheRunEnded) {
  for (const TEndCase& c : kEndCases) {
    TSession run;
    TTextListing listing(Utf8ToCp932(c.listing));
    const TRunResult result = RunProgram(listing, run.errors, run.graphics, run.picture);
    EXPECT_EQ(result, (TRunResult{c.end, c.line, Utf8ToCp932(c.message)})) << c.listing;
    EXPECT_EQ(result.Failed(), c.line > 0) << c.listing;
  }
}

// A session as an earlier failing run left it: a drawing on the picture and an error shown,
// so that what a run clears and what it leaves alone both show.
struct TUsedSession {
  TUsedSession() {
    DrawLine(picture.Get(), {0, 5, 10, 5, 1});
    errors.lines = {"old"};
    errors.visible = true;
  }
  // What a caller sees of the run but the picture.
  auto Seen(const TTextListing& listing) const {
    return std::tuple(listing.Text(), errors.lines, errors.visible, graphics.visible);
  }
  TErrorList errors;
  TGraphicsState graphics;
  TPicture picture;
};

// Walks the program one line at a time and runs it at once, each on a session of its own,
// and expects the same of both; the steps must name the lines in order.
void ExpectWalkIsTheRun(const std::string& program, const std::string& name) {
  TUsedSession run;
  TTextListing runListing(program);
  const TRunResult runResult = RunProgram(runListing, run.errors, run.graphics, run.picture);

  TUsedSession walked;
  TTextListing walkedListing(program);
  TRunWalk walk(walkedListing, walked.errors, walked.graphics, walked.picture);
  int steps = 0;
  while (!walk.Finished()) EXPECT_EQ(walk.Step().line, ++steps) << name;

  EXPECT_EQ(walk.Result(), runResult) << name;
  if (runResult.Failed()) {
    EXPECT_EQ(runResult.line, steps) << name << ": the failing line is the last step";
  }
  EXPECT_EQ(walked.Seen(walkedListing), run.Seen(runListing)) << name;
  EXPECT_TRUE(testing::SamePixels(walked.picture.Get(), run.picture.Get())) << name;
}

TEST(TRunWalk, WalkedToItsEndIsTheRunOfEverySample) {
  std::vector<std::filesystem::path> samples;
  for (const auto& entry : std::filesystem::directory_iterator(VYR_EXAMPLES_DIR))
    if (entry.path().extension() == ".vyr") samples.push_back(entry.path());
  std::sort(samples.begin(), samples.end());
  ASSERT_FALSE(samples.empty());
  for (const auto& sample : samples)
    ExpectWalkIsTheRun(testing::ReadBytes(sample.string()), sample.filename().string());
}

TEST(TRunWalk, WalkedToItsEndIsTheRunOfEveryEnd) {
  for (const TEndCase& c : kEndCases) ExpectWalkIsTheRun(Utf8ToCp932(c.listing), c.listing);
}

TEST(TRunWalk, EachStepTellsWhatItHandedThePrimitive) {
  TTextListing listing(Utf8ToCp932("rem\r\nline 0 0 10 0 1\r\ntext 5 60 2 やあ x\r\nbox 1 2 3\r\nLINE 1 1 1 1 1"));
  TErrorList errors;
  TGraphicsState graphics;
  TPicture picture;
  TRunWalk walk(listing, errors, graphics, picture);
  // TEXT takes three values: the rest are what LINE left there.
  const TRunStep expected[] = {
      {1, skRem, {}, ""},
      {2, skLine, {0, 0, 10, 0, 1, 0}, ""},
      {3, skText, {5, 60, 2, 0, 1, 0}, Utf8ToCp932("やあ X")},
      {4, skBox, {}, ""},
  };
  for (const TRunStep& e : expected) {
    ASSERT_FALSE(walk.Finished()) << e.line;
    EXPECT_EQ(walk.Step(), e) << e.line;
  }
  EXPECT_TRUE(walk.Finished());
  EXPECT_EQ(walk.Result(), (TRunResult{reBadArguments, 4, Utf8ToCp932("設定値が足りません")}));
  EXPECT_EQ(errors.lines, std::vector<std::string>{ErrorLine(walk.Result())});
  EXPECT_EQ(testing::At(picture.Get(), 0, 0), 0xFF0000u) << "the LINE was drawn before the walk stopped";
}

}  // namespace
}  // namespace vyr
