// SPDX-License-Identifier: MIT
// vyr-render --class: the rules behind the names, the report and the page, and a small class
// run end to end as a teacher runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "class_mode.h"
#include "class_page.h"
#include "class_paths.h"
#include "lang.h"
#include "message_texts.h"
#include "output_folder.h"
#include "run_command.h"
#include "scratch_folder.h"

namespace vyr::render {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

// Writes the file, with the folders it lies in.
constexpr auto Spit = testing::WriteBytesMakingFolders;

TEST(ClassNames, NaturalOrderComparesDigitRunsAsNumbers) {
  const std::vector<std::string> sorted = {
      "",          "1",          "2",          "10",       "a",    "learner", "learner1", "learner01x", "learner2",
      "learner10", "learner10b", "learner100", "learnerB", "x007", "x7",      "x7y",      "x70",
  };
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      EXPECT_EQ(NaturalCompare(sorted[i], sorted[j]), i < j ? -1 : i > j ? 1 : 0) << sorted[i] << " / " << sorted[j];
    }
  }
  // A run longer than any integer still compares by value.
  EXPECT_TRUE(NaturalLess("n99999999999999999999999", "n100000000000000000000000"));
}

TEST(ClassNames, ProgramExtensionInAnyCase) {
  for (const char* yes : {"a.vyr", "a.VYR", "a.Vyr", ".vyr", "b.c.vYr"}) EXPECT_TRUE(HasProgramExtension(yes)) << yes;
  for (const char* no : {"vyr", "a.vy", "a.vyr~", "a_vyr", "a.vyrx", ""}) EXPECT_FALSE(HasProgramExtension(no)) << no;
}

TEST(ClassNames, PicturesLieBelowTheDeepestCommonFolder) {
  EXPECT_EQ(PictureNames({"class/l1/house.vyr", "class/l2/house.VYR", "class/l2/sub/x.vyr"}, ".png"),
            (std::vector<std::string>{"l1/house.png", "l2/house.png", "l2/sub/x.png"}));
  EXPECT_EQ(PictureNames({"class/l1/house.vyr"}, ".bmp"), (std::vector<std::string>{"house.bmp"}));
  EXPECT_EQ(PictureNames({"./class/l1/../l1/a.vyr", "class/l2/notes.txt"}, ".jpg"),
            (std::vector<std::string>{"l1/a.jpg", "l2/notes.txt.jpg"}));
  EXPECT_THROW(PictureNames({"a/x.vyr", "b/../a/x.VYR"}, ".png"), TVyrError);
  EXPECT_THROW(PictureNames({"c/x.vyr", "c/x.VYR"}, ".png"), TVyrError);
  // One picture would have to be the folder of another.
  EXPECT_THROW(PictureNames({"c/a.vyr", "c/a.png/b.vyr"}, ".png"), TVyrError);
}

TEST(ClassNames, NamesForPeopleAndForLinks) {
  EXPECT_EQ(DisplayPath("learner/\x8a\x77\x90\xb6.vyr"), "learner/学生.vyr");
  EXPECT_EQ(DisplayPath("日本/\x93\xfa.vyr"), "日本/日.vyr");
  EXPECT_EQ(DisplayPath("plain/a b.vyr"), "plain/a b.vyr");
  EXPECT_EQ(PercentEncodePath("l1/a#1 %41?.png"), "l1/a%231%20%2541%3F.png");
  EXPECT_EQ(PercentEncodePath("\x8a\x77.png"), "%8Aw.png");
  EXPECT_EQ(PercentEncodePath("日.png"), "%E6%97%A5.png");
  EXPECT_EQ(PercentEncodePath("A-z_0.9~/x"), "A-z_0.9~/x");
}

TEST(ClassReport, QuotesAFieldOnlyWhereItMust) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"lf\nonly", "\"lf\nonly\""},
      {"日本 #%;'", "日本 #%;'"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

TEST(ClassPage, EscapesEverythingAProgramBrings) {
  EXPECT_EQ(EscapeHtml("<script>&\"'</pre>"), "&lt;script&gt;&amp;&quot;&#39;&lt;/pre&gt;");
  EXPECT_EQ(EscapeHtml("a\x01\x1f\x7f"
                       "b\tc"),
            "a\u2401\u241f\u2421b\u2409c");
  TClassOutcome o;
  o.program = "x/<b>.vyr";
  o.link = "x/%3Cb%3E.png";
  o.status = TClassStatus::csError;
  o.errorLine = 2;
  o.errorText = "  2行：命令の間違い";
  const std::vector<std::string> listing = {"REM <SCRIPT>", "</PRE>"};
  const std::string card = Card(o, listing);
  EXPECT_EQ(card.find("<script"), std::string::npos);
  EXPECT_EQ(card.find("</PRE>"), std::string::npos);
  // The listing's two columns, the numbers and the lines: line 2 is marked in both.
  EXPECT_NE(card.find("<pre class=\"ln\">1\n<mark class=\"bad\">2</mark>\n</pre>"
                      "<pre>REM &lt;SCRIPT&gt;\n<mark class=\"bad\">&lt;/PRE&gt;</mark>\n</pre>"),
            std::string::npos)
      << card;
  EXPECT_NE(card.find("href=\"x/%3Cb%3E.png\""), std::string::npos);
}

// The class of the end-to-end tests: learners in sub-folders, named so that the natural order
// and the plain byte order differ, with one program of each kind a class brings.
class TClassMode : public ::testing::Test {
 protected:
  void Program(const std::string& path, std::string_view utf8) { Spit(dir_ / path, Utf8ToCp932(utf8)); }

  void MakeClass() {
    Program("class/learner1/house.vyr",
            "REM house\r\nBOX 100 50 300 200 0\r\nPAINT 200 100 2 0\r\nTEXT 20 460 0 日本\r\nEND\r\n");
    Program("class/learner2/house.vyr", "line 0 0 640 480 1\r\n\r\noops\r\nCIRCLE 1 1 1 1\r\n");
    fs::create_symlink("nowhere.vyr", dir_ / "class/learner2/gone.vyr");  // unreadable, even for root
    Program("class/learner3/a,b.vyr", "end\r\n");
    Program("class/learner10/a#1 %41?.vyr", "CIRCLE 1 1 999 0\r\n");
    Program("class/learner10/house.vyr",
            "REM <script>document.title='ran'</script>\r\nREM </pre><img src=x onerror=alert(1)>\r\n"
            "text 10 100 1 <b>&amp;\"'\r\ncircle 320 240 100 2\r\n");
    Program("class/learner10/日本語.vyr", "CIRCLE 100 100 50 4\r\n");
    Spit(dir_ / "class/learner10/\x8a\x77\x90\xb6.vyr", "BOX 10 10 100 100 1\r\n");  // 学生, in code page 932
    Spit(dir_ / "class/learner10/notes.txt", "not a program");
    fs::create_directories(dir_ / "elsewhere");
    Program("elsewhere/linked.vyr", "BOX 1 1 5 5 1\r\n");
    fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "class/learner3/link");  // not followed
  }

  using TResult = testing::TCommandResult;
  // Runs vyr-render in the scratch folder, so that the paths it reports are short.
  TResult Render(const std::vector<std::string>& args) {
    testing::TCommandOptions options;
    options.folder = dir_.string();
    return testing::RunCommand(VYR_RENDER, args, options);
  }

  const testing::TScratchFolder folder_;
  const fs::path dir_ = folder_.Root();
};

// The rows of the class's report. The skipped row's lines field is left out of the comparison:
// it says nothing of this run.
const char* const kClassRows[] = {
    "\xEF\xBB\xBFprogram,picture,status,lines,error_line,message,differing_pixels,matches,same_picture,same_listing",
    "class/learner1/house.vyr,learner1/house.png,ok,5,,,,,,",
    "class/learner2/gone.vyr,,unreadable,,,ファイルがありません,,,,",
    "class/learner2/house.vyr,learner2/house.png,error,3,2,命令の間違い,,,,",
    "\"class/learner3/a,b.vyr\",\"learner3/a,b.png\",empty,1,,,,,,",
    "class/learner3/link,,skipped,*,,フォルダーへのリンクなので、たどっていません,,,,",
    "class/learner10/a#1 %41?.vyr,learner10/a#1 %2541?.png,error,1,1,\"\"\"999\"\"は範囲外の数字です\",,,,",
    "class/learner10/house.vyr,learner10/house.png,ok,4,,,,,,",
    "class/learner10/学生.vyr,learner10/学生.png,ok,1,,,,,,",
    "class/learner10/日本語.vyr,learner10/日本語.png,ok,1,,,,,,",
};

// The lines of a report, each without its CRLF, a field "*" of `expected` matching any one
// field of the row.
void ExpectRows(const std::string& report, std::span<const char* const> expected) {
  std::vector<std::string> rows;
  for (std::size_t start = 0; start < report.size();) {
    const std::size_t end = report.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << report;
    rows.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(rows.size(), expected.size()) << report;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::string want = expected[k];
    const std::size_t star = want.find(",*,");
    if (star == std::string::npos) {
      EXPECT_EQ(rows[k], want);
      continue;
    }
    EXPECT_TRUE(rows[k].starts_with(want.substr(0, star + 1))) << rows[k];
    EXPECT_TRUE(rows[k].ends_with(want.substr(star + 2))) << rows[k];
  }
}

TEST_F(TClassMode, AWholeClassGivesEachPictureAsASingleRunAndOneReport) {
  MakeClass();
  TResult r = Render({"--class", "out", "--jobs", "1", "class/"});
  EXPECT_EQ(r.status, 2);  // the unreadable program
  EXPECT_EQ(r.err,
            "vyr-render: cannot read 'class/learner2/gone.vyr': No such file or directory\n"
            "vyr-render: 9 entries: 4 ok, 2 error, 1 empty, 1 unreadable, 1 skipped; the page: out/index.html\n");
  ExpectRows(ReadBytes(dir_ / "out/report.csv"), kClassRows);

  // Each picture under a UTF-8 name, the code page 932 one decoded and "%" written %25.
  const std::pair<std::string, std::string> pictures[] = {
      {"class/learner1/house.vyr", "out/learner1/house.png"},
      {"class/learner2/house.vyr", "out/learner2/house.png"},
      {"class/learner3/a,b.vyr", "out/learner3/a,b.png"},
      {"class/learner10/a#1 %41?.vyr", "out/learner10/a#1 %2541?.png"},
      {"class/learner10/house.vyr", "out/learner10/house.png"},
      {"class/learner10/日本語.vyr", "out/learner10/日本語.png"},
      {"class/learner10/\x8a\x77\x90\xb6.vyr", "out/learner10/学生.png"},
  };
  for (const auto& [program, picture] : pictures) {
    Render({"-o", "single.png", program});
    ASSERT_TRUE(fs::exists(dir_ / picture)) << picture;
    EXPECT_EQ(ReadBytes(dir_ / picture), ReadBytes(dir_ / "single.png")) << picture;
    const std::string card = picture.substr(0, picture.size() - 4) + ".card.png";
    EXPECT_TRUE(fs::exists(dir_ / card)) << card;
  }
  EXPECT_FALSE(fs::exists(dir_ / "out/learner3/link"));
  const std::string page = ReadBytes(dir_ / "out/index.html");
  EXPECT_NE(page.find("<html lang=\"ja\">"), std::string::npos);
  // The page's one script is its overview's own; nothing of a listing became markup.
  const std::size_t script = page.find("<script");
  ASSERT_NE(script, std::string::npos);
  EXPECT_EQ(page.find("<script", script + 1), std::string::npos);
  EXPECT_NE(page.rfind("<section class=\"overview\" ", script), std::string::npos);
  EXPECT_EQ(page.find("<SCRIPT"), std::string::npos);

  // The same files whatever the number of jobs, and whichever way the programs are named.
  fs::rename(dir_ / "out", dir_ / "first");
  r = Render({"--class", "out", "--jobs", "3", "class/learner1/house.vyr", "class/learner2", "class/learner3",
              "class/learner10"});
  EXPECT_EQ(r.status, 2);
  for (const auto& entry : fs::recursive_directory_iterator(dir_ / "first")) {
    if (!entry.is_regular_file() || entry.path().filename() == ".vyr-class") continue;
    const fs::path same = dir_ / "out" / entry.path().lexically_relative(dir_ / "first");
    if (entry.path().filename() == "index.html") continue;  // it holds the run's time
    EXPECT_EQ(ReadBytes(entry.path()), ReadBytes(same)) << same;
  }
}

TEST_F(TClassMode, ErrorsFirstReordersThePageOnly) {
  MakeClass();
  ASSERT_EQ(Render({"--class", "a", "class"}).status, 2);
  ASSERT_EQ(Render({"--class", "b", "--errors-first", "--jobs", "2", "class"}).status, 2);
  EXPECT_EQ(ReadBytes(dir_ / "a/report.csv"), ReadBytes(dir_ / "b/report.csv"));
  const std::string plain = ReadBytes(dir_ / "a/index.html"), first = ReadBytes(dir_ / "b/index.html");
  EXPECT_LT(plain.find("learner1/house.vyr"), plain.find("learner2/gone.vyr"));
  EXPECT_GT(first.find("learner1/house.vyr"), first.find("learner2/gone.vyr"));
  EXPECT_GT(first.find("learner1/house.vyr"), first.find("a#1 %41?.vyr"));
  EXPECT_EQ(plain.size(), first.size());
}

TEST_F(TClassMode, ExitStatusOverTheWholeClass) {
  Program("c/ok.vyr", "LINE 0 0 1 1 1\r\n");
  Program("d/ok.vyr", "LINE 0 0 1 1 1\r\n");
  Program("d/bad.vyr", "OOPS\r\n");
  EXPECT_EQ(Render({"--class", "o1", "c"}).status, 0);
  const TResult r = Render({"--class", "o2", "d"});
  EXPECT_EQ(r.status, 1);
  // The error lines are in the report, not on standard error: only the summary is.
  EXPECT_EQ(r.err, "vyr-render: 2 entries: 1 ok, 1 error; the page: o2/index.html\n");
  // A picture that cannot be written: the others are done, the report says which. A code
  // page 932 name grows by half as UTF-8, past the system's limit of a name.
  std::string long932;
  for (int k = 0; k < 120; ++k) long932 += "\x8a\x77";
  Spit(dir_ / "d" / (long932 + ".vyr"), "LINE 0 0 1 1 1\r\n");
  const TResult w = Render({"--class", "o3", "d"});
  EXPECT_EQ(w.status, 2);
  EXPECT_NE(w.err.find("File name too long"), std::string::npos) << w.err;
  EXPECT_TRUE(fs::exists(dir_ / "o3/bad.png"));
  EXPECT_TRUE(fs::exists(dir_ / "o3/ok.png"));
  EXPECT_NE(ReadBytes(dir_ / "o3/report.csv").find(".png,failed,1,,"), std::string::npos);
  EXPECT_NE(ReadBytes(dir_ / "o3/index.html").find("failed"), std::string::npos);
}

// Each format word gives its extension and the very bytes the single-picture mode saves.
TEST_F(TClassMode, EachFormatWritesWhatTheSinglePictureModeWrites) {
  Program("c/house.vyr", "BOX 100 50 300 200 0\r\nCIRCLE 450 350 60 6\r\nTEXT 20 460 0 日本\r\n");
  const struct {
    const char* word;
    const char* extension;
  } cases[] = {{"png", ".png"}, {"bmp", ".bmp"}, {"jpg", ".jpg"}};
  for (const auto& c : cases) {
    const std::string out = std::string("o-") + c.word, single = std::string("single") + c.extension;
    ASSERT_EQ(Render({"--class", out, "--format", c.word, "c"}).status, 0) << c.word;
    ASSERT_EQ(Render({"-o", single, "c/house.vyr"}).status, 0) << c.word;
    const fs::path picture = dir_ / out / (std::string("house") + c.extension);
    ASSERT_TRUE(fs::exists(picture)) << picture;
    EXPECT_EQ(ReadBytes(picture), ReadBytes(dir_ / single)) << c.word;
  }
}

// Every file under the folder (hidden ones too) with its bytes, and each link with its target.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(fs::symlink_status(root))) return tree;
  if (fs::is_symlink(root)) return {{"", "-> " + fs::read_symlink(root).string()}};
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      tree[name] = ReadBytes(entry.path());
    } else {
      tree[name + "/"] = "";
    }
  }
  return tree;
}

// A folder that the class mode did not write is refused with one line, and nothing changes.
TEST_F(TClassMode, AFolderTheRunDoesNotOwnIsRefusedUntouched) {
  Program("c/ok.vyr", "LINE 0 0 1 1 1\r\n");
  Spit(dir_ / "c/own.png", "a learner's own picture");
  Spit(dir_ / "teacher/notes.txt", "marks");
  Spit(dir_ / "o-report/report.csv", "");
  fs::create_directories(dir_ / "o-report/report.csv.d");
  fs::create_directories(dir_ / "o-folder/report.csv");
  fs::create_directories(dir_ / "o-page");
  Spit(dir_ / "elsewhere/index.html", "not the page");
  fs::create_symlink(dir_ / "elsewhere/index.html", dir_ / "o-page/index.html");
  fs::create_directory_symlink(dir_ / "teacher", dir_ / "o-link");
  const struct {
    std::vector<std::string> args;
    std::string mentions;
  } cases[] = {
      {{"--class", "teacher", "c"}, "'teacher' holds files"},
      {{"--class", "c", "c"}, "holds the programs' folder"},
      {{"--class", ".", "c/ok.vyr"}, "holds the programs' folder 'c'"},
      {{"--class", dir_.string(), "c"}, "holds the programs' folder"},
      {{"--class", "o-report", "c"}, "'o-report' holds files"},
      {{"--class", "o-folder", "c"}, "'o-folder/report.csv' is not a plain file"},
      {{"--class", "o-page", "c"}, "'o-page/index.html' is not a plain file"},
      {{"--class", "o-link", "c"}, "is a link"},
  };
  const std::map<std::string, std::string> before = Tree(dir_);
  for (const auto& c : cases) {
    const TResult r = Render(c.args);
    EXPECT_EQ(r.status, 2) << c.args[1];
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << c.args[1] << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
  std::map<std::string, std::string> after = Tree(dir_);
  // The lock files beside each OUTDIR are all a refused run leaves.
  std::erase_if(after, [](const auto& entry) { return entry.first.ends_with(".vyr-lock"); });
  EXPECT_EQ(after, before);
}

TEST_F(TClassMode, UsageErrorsRunNothing) {
  Program("c/a/x.vyr", "LINE 0 0 1 1 1\r\n");
  Program("c/b/x.vyr", "LINE 0 0 1 1 1\r\n");
  Program("c/a/y.vyr", "LINE 0 0 1 1 1\r\n");
  fs::create_directories(dir_ / "empty");
  const struct {
    std::vector<std::string> args;
    std::string mentions;
  } cases[] = {
      {{"--class", "o", "-o", "p.png", "c/a"}, "-o"},
      {{"--class", "o", "--listing", "l.vyr", "c/a"}, "--listing"},
      {{"--class", "o", "-"}, "-"},
      {{"--class", "o", "--jobs", "0", "c/a"}, "--jobs"},
      {{"--class", "o", "--jobs", "two", "c/a"}, "two"},
      {{"--class", "o", "--format", "gif", "c/a"}, "gif"},
      {{"--class", "o"}, "FOLDER"},
      {{"--class", "o", "empty"}, ".vyr"},
      {{"--jobs", "2", "c/a/x.vyr"}, "--class"},
      {{"--class", "o", "c/a/x.vyr", "c/b/../a/x.vyr"}, "c/a/x.vyr"},
      {{"--class", "no/such/o", "c/a"}, "no/such/o"},
  };
  for (const auto& c : cases) {
    const TResult r = Render(c.args);
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_EQ(r.status, 2) << joined;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << joined << ": " << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "o")) << joined;
  }
  // Two learners' x.vyr are two pictures, under their folders.
  EXPECT_EQ(Render({"--class", "o", "--format", "bmp", "c"}).status, 0);
  EXPECT_TRUE(fs::exists(dir_ / "o/a/x.bmp"));
  EXPECT_TRUE(fs::exists(dir_ / "o/b/x.bmp"));
}

// The files of OUTDIR are those its manifest names, each with the bytes of its hash, the
// manifest itself and the teacher's; so the folder holds one run's output and not a mix.
void ExpectOneRun(const fs::path& out, const std::set<std::string>& teachers) {
  const std::string manifest = ReadBytes(out / ".vyr-class");
  ASSERT_TRUE(manifest.starts_with("vyr class output 1\n")) << manifest;
  std::set<std::string> named = {".vyr-class"};
  std::size_t start = manifest.find('\n') + 1;
  while (start < manifest.size()) {
    const std::size_t end = manifest.find('\n', start);
    const std::string line = manifest.substr(start, end - start);
    start = end + 1;
    if (line.starts_with("move ")) continue;  // the journal: the teacher's files
    std::string name;
    for (std::size_t k = line.find(' ') + 1; k < line.size(); ++k) {
      if (line[k] == '%') {
        name.push_back(static_cast<char>(std::stoi(line.substr(k + 1, 2), nullptr, 16)));
        k += 2;
      } else {
        name.push_back(line[k]);
      }
    }
    ASSERT_TRUE(fs::exists(out / name)) << name;
    EXPECT_EQ(ContentHash(ReadBytes(out / name)), line.substr(0, line.find(' '))) << name;
    named.insert(name);
  }
  std::set<std::string> files;
  for (const auto& [name, bytes] : Tree(out)) {
    if (!name.ends_with('/')) files.insert(name);
  }
  named.insert(teachers.begin(), teachers.end());
  EXPECT_EQ(files, named);
}

// What a run leaves beside OUTDIR besides OUTDIR and its lock: nothing.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename();
    if (name.find(".vyr-") != std::string::npos && !name.ends_with(".vyr-lock")) names.push_back(name);
  }
  return names;
}

TEST_F(TClassMode, ARerunReplacesTheEarlierOutputWholeAndKeepsWhatTheTeacherChanged) {
  Program("c/l1/a.vyr", "LINE 0 0 100 100 1\r\n");
  Program("c/l2/b.vyr", "OOPS\r\n");
  ASSERT_EQ(Render({"--class", "out", "c"}).status, 1);
  ExpectOneRun(dir_ / "out", {});
  // The teacher adds a file and a grades column; a learner leaves; the format changes.
  Spit(dir_ / "out/notes/marks.txt", "marks");
  const std::string graded = ReadBytes(dir_ / "out/report.csv") + "grade,A\r\n";
  Spit(dir_ / "out/report.csv", graded);
  fs::remove_all(dir_ / "c/l2");
  const TResult r = Render({"--class", "out", "--format", "bmp", "c"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string kept;
  for (const auto& entry : fs::directory_iterator(dir_ / "out")) {
    const std::string name = entry.path().filename();
    if (name.starts_with("report-")) kept = name;
  }
  ASSERT_EQ(kept.size(), std::string("report-YYYYMMDD-HHMMSS.csv").size()) << kept;
  EXPECT_EQ(ReadBytes(dir_ / "out" / kept), graded);
  EXPECT_NE(r.err.find("kept: report.csv → " + kept), std::string::npos) << r.err;
  ExpectOneRun(dir_ / "out", {"notes/marks.txt", kept});
  EXPECT_TRUE(fs::exists(dir_ / "out/a.bmp"));
  EXPECT_FALSE(fs::exists(dir_ / "out/l1"));
  EXPECT_EQ(Leftovers(dir_), std::vector<std::string>{});
  // The kept report is the teacher's from now on: carried over as it is.
  ASSERT_EQ(Render({"--class", "out", "c"}).status, 0);
  ExpectOneRun(dir_ / "out", {"notes/marks.txt", kept});
  EXPECT_EQ(ReadBytes(dir_ / "out" / kept), graded);
}

// An output of the class mode from before the manifest: a report with the class header beside
// a page. The files its report names are the earlier run's; the others the teacher's.
TEST_F(TClassMode, AnOutputWithoutAManifestIsTakenOverByItsReport) {
  Program("c/a.vyr", "LINE 0 0 100 100 1\r\n");
  Spit(dir_ / "out/report.csv",
       "\xEF\xBB\xBFprogram,picture,status,lines,error_line,message\r\nc/old.vyr,old.png,ok,1,,\r\n");
  Spit(dir_ / "out/index.html", "<html></html>");
  Spit(dir_ / "out/old.png", "an old picture");
  Spit(dir_ / "out/teacher.txt", "mine");
  ASSERT_EQ(Render({"--class", "out", "c"}).status, 0);
  ExpectOneRun(dir_ / "out", {"teacher.txt"});
  EXPECT_FALSE(fs::exists(dir_ / "out/old.png"));
}

// The output is made beside OUTDIR: a parent the user may not write is refused before anything
// runs, also for an OUTDIR that is already there.
TEST_F(TClassMode, AParentThatMayNotBeWrittenIsRefused) {
  Program("c/a.vyr", "LINE 0 0 100 100 1\r\n");
  fs::create_directories(dir_ / "shut/out");
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) testing::GiveToActor(entry.path());
  fs::permissions(dir_, fs::perms::all);
  fs::permissions(dir_ / "shut", fs::perms::owner_read | fs::perms::owner_exec);
  testing::TCommandOptions options;
  options.folder = dir_.string();
  options.asActor = true;
  for (const char* out : {"shut/out", "shut/new"}) {
    const TResult r = testing::RunCommand(VYR_RENDER, {"--class", out, "c"}, options);
    EXPECT_EQ(r.status, 2) << out;
    EXPECT_EQ(r.err, std::string("vyr-render: cannot write in the folder above '") + out +
                         "', which a class run needs: Permission denied\n");
  }
  fs::permissions(dir_ / "shut", fs::perms::all);
  EXPECT_EQ(Tree(dir_ / "shut"), (std::map<std::string, std::string>{{"out/", ""}}));
}

TEST_F(TClassMode, ASecondRunIntoTheSameFolderIsRefusedAtOnce) {
  Program("c/a.vyr", "LINE 0 0 100 100 1\r\n");
  ASSERT_EQ(Render({"--class", "out", "c"}).status, 0);
  const std::map<std::string, std::string> before = Tree(dir_ / "out");
  const int lock = open((dir_ / ".out.vyr-lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);  // as the first run holds it
  const TResult r = Render({"--class", "out", "c"});
  close(lock);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("another class run is writing into 'out'"), std::string::npos) << r.err;
  EXPECT_EQ(Tree(dir_ / "out"), before);
}

// A run started in the background, to be stopped from the test.
pid_t StartRender(const fs::path& folder, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(VYR_RENDER)};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || chdir(folder.c_str()) != 0) _exit(120);
    execv(VYR_RENDER, argv.data());
    _exit(122);
  }
  return pid;
}

// The files the run has made so far in its staging folder beside OUTDIR.
std::size_t StagedFiles(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".out.vyr-stage-")) {
      std::error_code error;
      for (auto it = fs::recursive_directory_iterator(entry.path(), error); !error && it != fs::end(it);
           it.increment(error)) {
        ++count;
      }
    }
  }
  return count;
}

// A class large enough that a run is still under way when the test stops it.
void BigClass(const fs::path& folder, int learners) {
  for (int k = 0; k < learners; ++k) {
    std::string program;
    for (int line = 0; line < 200; ++line) program += "CIRCLE 320 240 " + std::to_string(line + 1) + " 1\r\n";
    Spit(folder / ("l" + std::to_string(k)) / "a.vyr", program);
  }
}

// SIGINT, SIGTERM and SIGHUP take away what the run made beside OUTDIR and end it by the
// signal; a SIGKILL at any moment leaves one run's output, which the next run takes over.
TEST_F(TClassMode, AStoppedRunLeavesOneRunsOutput) {
  BigClass(dir_ / "c", 120);
  ASSERT_EQ(Render({"--class", "out", "--jobs", "2", "c"}).status, 0);
  const std::map<std::string, std::string> earlier = Tree(dir_ / "out");
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    for (const std::size_t staged : {1, 200}) {
      const pid_t pid = StartRender(dir_, {"--class", "out", "--jobs", "2", "c"});
      ASSERT_GT(pid, 0);
      int status = 0;
      bool ended = false;
      while (!ended && StagedFiles(dir_) < staged) ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended) {
        kill(pid, signal);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
      }
      if (WIFSIGNALED(status)) {
        EXPECT_EQ(WTERMSIG(status), signal);
        if (signal != SIGKILL) {
          EXPECT_EQ(Leftovers(dir_), std::vector<std::string>{}) << signal;
          EXPECT_EQ(Tree(dir_ / "out"), earlier) << signal;
        }
      }
      ExpectOneRun(dir_ / "out", {});
    }
  }
  // What a killed run left beside OUTDIR goes with the next run.
  ASSERT_EQ(Render({"--class", "out", "--jobs", "2", "c"}).status, 0);
  EXPECT_EQ(Leftovers(dir_), std::vector<std::string>{});
  ExpectOneRun(dir_ / "out", {});
}

// A run killed between the renames of a file system without an exchange in one step leaves
// the complete new output under "ready": the next run puts it in place before it goes on.
TEST_F(TClassMode, APublishHalfDoneIsFinishedByTheNextRun) {
  Program("c/a.vyr", "LINE 0 0 100 100 1\r\n");
  ASSERT_EQ(Render({"--class", "out", "c"}).status, 0);
  Spit(dir_ / "out/notes.txt", "the teacher's");
  fs::rename(dir_ / "out", dir_ / ".out.vyr-ready");  // between the second and the third rename
  Spit(dir_ / ".out.vyr-stage-Ab3dE9/x.png", "a killed run's staging");
  ASSERT_EQ(Render({"--class", "out", "c"}).status, 0);
  EXPECT_EQ(ReadBytes(dir_ / "out/notes.txt"), "the teacher's");
  ExpectOneRun(dir_ / "out", {"notes.txt"});
  EXPECT_EQ(Leftovers(dir_), std::vector<std::string>{});
}

// The files of a re-run's OUTDIR that are the teacher's: the notes, and the report with a
// grades column, kept under a name of its own.
std::set<std::string> TeachersFiles(const fs::path& out) {
  std::set<std::string> files;
  for (const auto& [name, bytes] : Tree(out)) {
    if (name == "notes/marks.txt" || name.starts_with("report-")) files.insert(name);
  }
  return files;
}

// An earlier output in `root`/out with the teacher's notes and grades in it, and a class
// that has grown since, so that the next run's output differs from it.
void EarlierOutputWithTheTeachersFiles(const fs::path& root) {
  Spit(root / "c/l1/a.vyr", "LINE 0 0 100 100 1\r\n");
  testing::TCommandOptions options;
  options.folder = root.string();
  ASSERT_EQ(testing::RunCommand(VYR_RENDER, {"--class", "out", "c"}, options).status, 0);
  Spit(root / "out/notes/marks.txt", "marks");
  Spit(root / "out/report.csv", ReadBytes(root / "out/report.csv") + "grade,A\r\n");
  Spit(root / "c/l2/b.vyr", "OOPS\r\n");
}

// The test build's switches (publish_seams.cpp), set for the runs the test starts.
class TSeams {
 public:
  TSeams(const std::string& fail, const std::string& kill) {
    setenv("VYR_TEST_FAIL", fail.c_str(), 1);
    setenv("VYR_TEST_KILL", kill.c_str(), 1);
  }
  TSeams(const TSeams&) = delete;
  TSeams& operator=(const TSeams&) = delete;
  ~TSeams() {
    unsetenv("VYR_TEST_FAIL");
    unsetenv("VYR_TEST_KILL");
  }
};

// A run killed by SIGKILL at each step of publishing, with an exchange in one step, with
// three renames where there is none, and with neither that nor hard links (the teacher's
// files moved after, through the manifest's journal): OUTDIR holds one run's output, and
// the next run finishes or undoes what was left, losing none of the teacher's files.
TEST_F(TClassMode, AKillBetweenThePublishingStepsLeavesOneRunsOutput) {
  const struct {
    const char* fail;
    const char* kill;
  } cases[] = {
      {"", "staged"},
      {"", "placed"},
      {"", "cleaning"},
      {"exchange", "staged"},
      {"exchange", "ready"},
      {"exchange", "old"},
      {"exchange", "cleaning"},
      {"link,exchange", "staged"},
      {"link,exchange", "ready"},
      {"link,exchange", "old"},
      {"link,exchange", "placed"},
      {"link,exchange", "moved"},
      {"link,exchange", "cleaning"},
  };
  int number = 0;
  for (const auto& c : cases) {
    const std::string label = std::string(c.fail) + " / " + c.kill;
    const fs::path root = dir_ / ("case" + std::to_string(++number));
    EarlierOutputWithTheTeachersFiles(root);
    const std::map<std::string, std::string> earlier = Tree(root / "out");
    testing::TCommandOptions options;
    options.folder = root.string();
    {
      const TSeams seams(c.fail, c.kill);
      const TResult killed = testing::RunCommand(VYR_RENDER_SEAMS, {"--class", "out", "c"}, options);
      ASSERT_EQ(killed.status, -1) << label << ": the run did not reach the step\n" << killed.err;
    }
    // Between the second and the third rename the new output waits, complete, beside OUTDIR.
    const fs::path shown = fs::exists(root / "out") ? root / "out" : root / ".out.vyr-ready";
    SCOPED_TRACE(label);
    // The earlier output as the teacher left it, or the new one, complete, with those of the
    // teacher's files that were moved into it so far.
    if (Tree(shown) != earlier) {
      ExpectOneRun(shown, TeachersFiles(shown));
      EXPECT_TRUE(fs::exists(shown / "l2/b.png"));
    }

    const TResult next = testing::RunCommand(VYR_RENDER, {"--class", "out", "c"}, options);
    EXPECT_EQ(next.status, 1) << next.err;
    const std::set<std::string> teachers = TeachersFiles(root / "out");
    ASSERT_EQ(teachers.size(), 2U) << next.err;
    ExpectOneRun(root / "out", teachers);
    EXPECT_EQ(ReadBytes(root / "out/notes/marks.txt"), "marks");
    EXPECT_TRUE(ReadBytes(root / "out" / *teachers.rbegin()).ends_with("grade,A\r\n"));
    EXPECT_TRUE(fs::exists(root / "out/l2/b.png"));
    EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
  }
}

// A teacher's file still to be moved when the run was killed, whose name the teacher has
// given a new file since: the next run keeps both.
TEST_F(TClassMode, AFileStillToBeMovedDoesNotReplaceOneMadeSince) {
  EarlierOutputWithTheTeachersFiles(dir_);
  {
    testing::TCommandOptions options;
    options.folder = dir_.string();
    const TSeams seams("link,exchange", "moved");
    ASSERT_EQ(testing::RunCommand(VYR_RENDER_SEAMS, {"--class", "out", "c"}, options).status, -1);
  }
  ASSERT_TRUE(fs::exists(dir_ / ".out.vyr-old/notes/marks.txt"));  // the report was moved first
  Spit(dir_ / "out/notes/marks.txt", "new marks");
  ASSERT_EQ(Render({"--class", "out", "c"}).status, 1);
  std::map<std::string, std::string> notes;
  for (const auto& [name, bytes] : Tree(dir_ / "out")) {
    if (name.starts_with("notes/")) notes[name] = bytes;
  }
  ASSERT_EQ(notes.size(), 3U);  // the folder and the two files
  EXPECT_EQ(notes["notes/marks.txt"], "new marks");
  notes.erase("notes/");
  notes.erase("notes/marks.txt");
  EXPECT_TRUE(notes.begin()->first.starts_with("notes/marks-")) << notes.begin()->first;
  EXPECT_EQ(notes.begin()->second, "marks");
  EXPECT_EQ(Leftovers(dir_), std::vector<std::string>{});
}

// Without the one-step exchange, and without hard links as well, the run says so and still
// leaves one run's output with the teacher's files in it.
TEST_F(TClassMode, AFileSystemWithoutTheExchangeOrLinksIsSaidAndStillServed) {
  const struct {
    const char* fail;
    const char* said;
    bool journal;
  } cases[] = {
      {"exchange", "the file system of 'out' gives no one-step exchange", false},
      {"link,exchange", "the file system of 'out' has no hard links and so gives no one-step exchange", true},
  };
  int number = 0;
  for (const auto& c : cases) {
    const fs::path root = dir_ / ("case" + std::to_string(++number));
    EarlierOutputWithTheTeachersFiles(root);
    testing::TCommandOptions options;
    options.folder = root.string();
    const TSeams seams(c.fail, "");
    const TResult r = testing::RunCommand(VYR_RENDER_SEAMS, {"--class", "out", "c"}, options);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("vyr-render: " + std::string(c.said)), std::string::npos) << r.err;
    const std::set<std::string> teachers = TeachersFiles(root / "out");
    EXPECT_EQ(teachers.size(), 2U);
    ExpectOneRun(root / "out", teachers);
    EXPECT_EQ(ReadBytes(root / "out/.vyr-class").find("\nmove notes/marks.txt notes/marks.txt\n") != std::string::npos,
              c.journal);
    EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
  }
}

// A file system of its own mounted on a folder for the test, and taken away at the end.
class TMount {
 public:
  // A tmpfs of that size ("3m").
  TMount(const fs::path& at, const char* size) : at_(at) {
    fs::create_directories(at);
    if (mount("tmpfs", at.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0) {
      mounted_ = true;
    } else {
      reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
    }
  }
  // The image of a FAT file system, made and mounted through a loop device.
  TMount(const fs::path& at, const fs::path& image) : at_(at) {
    fs::create_directories(at);
    std::string mkfs;
    for (const char* path : {"/usr/sbin/mkfs.fat", "/sbin/mkfs.fat"}) {
      if (mkfs.empty() && fs::exists(path)) mkfs = path;
    }
    if (mkfs.empty()) {
      reason_ = "mkfs.fat is not installed (dosfstools; scripts/setup.sh installs it)";
      return;
    }
    testing::WriteBytes(image, "");
    fs::resize_file(image, 16 << 20);
    const testing::TCommandResult made = testing::RunCommand(mkfs, {image.string()});
    const testing::TCommandResult mounted =
        made.status == 0
            ? testing::RunCommand("/usr/bin/mount", {"-t", "vfat", "-o", "loop", image.string(), at.string()})
            : made;
    if (mounted.status == 0) {
      mounted_ = true;
    } else {
      reason_ = "cannot mount a FAT image here: " + mounted.err;
    }
  }
  TMount(const TMount&) = delete;
  TMount& operator=(const TMount&) = delete;
  ~TMount() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }
  const std::string& Reason() const { return reason_; }

 private:
  fs::path at_;
  bool mounted_ = false;
  std::string reason_;
};

// A run whose pictures fill the disk part way publishes nothing: OUTDIR stays as the earlier
// run's manifest says, and the run says why.
TEST_F(TClassMode, AFullDiskLeavesTheEarlierOutput) {
  const TMount disk(dir_ / "disk", "3m");
  if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
  Program("c/l0/a.vyr", "CIRCLE 320 240 100 2\r\n");
  ASSERT_EQ(Render({"--class", "disk/out", "--format", "bmp", "c"}).status, 0);
  Spit(dir_ / "disk/out/notes.txt", "marks");
  const std::map<std::string, std::string> before = Tree(dir_ / "disk/out");
  for (int k = 1; k <= 6; ++k) Program("c/l" + std::to_string(k) + "/a.vyr", "CIRCLE 320 240 100 2\r\n");
  const TResult r = Render({"--class", "disk/out", "--format", "bmp", "c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
  EXPECT_TRUE(r.err.ends_with("vyr-render: nothing published: 'disk/out' is left as it was\n")) << r.err;
  EXPECT_TRUE(Tree(dir_ / "disk/out") == before);  // not printed: the pictures are large
  ExpectOneRun(dir_ / "disk/out", {"notes.txt"});
  EXPECT_EQ(Leftovers(dir_ / "disk"), std::vector<std::string>{});
}

// On a FAT stick, which has no hard links, the teacher's files are moved into the new output
// through the journal. Where no FAT image may be mounted, the seams' test above stands in.
TEST_F(TClassMode, OnAFatStickTheTeachersFilesAreMovedOver) {
  const TMount stick(dir_ / "stick", dir_ / "stick.img");
  if (!stick.Mounted()) GTEST_SKIP() << stick.Reason();
  const fs::path root = dir_ / "stick";
  EarlierOutputWithTheTeachersFiles(root);
  testing::TCommandOptions options;
  options.folder = root.string();
  const TResult r = testing::RunCommand(VYR_RENDER, {"--class", "out", "c"}, options);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("has no hard links"), std::string::npos) << r.err;
  const std::set<std::string> teachers = TeachersFiles(root / "out");
  EXPECT_EQ(teachers.size(), 2U);
  ExpectOneRun(root / "out", teachers);
  EXPECT_EQ(ReadBytes(root / "out/notes/marks.txt"), "marks");
  EXPECT_EQ(Leftovers(root), std::vector<std::string>{});
}

// What is met under a FOLDER and not run still gets its row, with its reason.
TEST_F(TClassMode, EntriesThatAreNotRunHaveTheirRows) {
  Program("c/a/ok.vyr", "LINE 0 0 100 100 1\r\n");
  for (const char* name : {"岡田楓.vyr.txt", "b.VYR~", "c.vyr ", "d.vyr　", "e.vyr.bak", "f.Vyr.12345"}) {
    Program(std::string("c/a/") + name, "LINE 0 0 1 1 1\r\n");
  }
  for (const char* name : {"g.vyr.123456", "h.vyr.t-t", "i.png", "j.docx", "vyr.txt"}) {
    Program(std::string("c/a/") + name, "LINE 0 0 1 1 1\r\n");
  }
  const struct {
    const char* name;
    const char* text;
  } empties[] = {{"e1", ""},
                 {"e2", "\r\n\r\n  \r\n"},
                 {"e3", "REM nothing\r\n"},
                 {"e4", "END\r\nLINE 0 0 9 9 1\r\n"},
                 {"e5", "BOX 0 0 100 100 7\r\n"}};
  for (const auto& e : empties) Program(std::string("c/e/") + e.name + ".vyr", e.text);
  Spit(dir_ / "secret.vyr", "REM PASSWORD=hunter2\r\nLINE 0 0 9 9 1\r\n");
  fs::create_symlink("../../secret.vyr", dir_ / "c/a/stolen.vyr");
  fs::create_symlink(dir_ / "secret.vyr", dir_ / "c/a/stolen2.vyr");
  fs::create_symlink("ok.vyr", dir_ / "c/a/same.vyr");
  fs::create_directory_symlink(dir_ / "c/e", dir_ / "c/a/linked");
  Program("c/a/locked.vyr", "LINE 0 0 1 1 1\r\n");
  fs::create_directories(dir_ / "c/shut");
  Program("c/shut/x.vyr", "LINE 0 0 1 1 1\r\n");
  fs::permissions(dir_ / "c/shut", fs::perms::none);
  const std::string out = (dir_ / "out").string();
  testing::TCommandOptions options;
  options.folder = dir_.string();
  options.asActor = true;
  fs::permissions(dir_, fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    if (entry.path().filename() != "shut") fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
  }
  fs::permissions(dir_ / "c/a/locked.vyr", fs::perms::none);
  const TResult r = testing::RunCommand(VYR_RENDER, {"--class", "out", "c"}, options);
  EXPECT_EQ(r.status, 2) << r.err;  // the folder that cannot be read
  const std::string report = ReadBytes(dir_ / "out/report.csv");
  const struct {
    const char* start;
    const char* status;
  } rows[] = {
      {"c/a/ok.vyr,a/ok.png,", ",ok,"},    {"c/a/same.vyr,a/same.png,", ",ok,"},
      {"c/a/stolen.vyr,,", ",outside,"},   {"c/a/stolen2.vyr,,", ",outside,"},
      {"c/a/linked,,", ",skipped,"},       {"c/a/岡田楓.vyr.txt,,", ",skipped,"},
      {"c/a/b.VYR~,,", ",skipped,"},       {"c/a/c.vyr ,,", ",skipped,"},
      {"c/a/d.vyr　,,", ",skipped,"},      {"c/a/e.vyr.bak,,", ",skipped,"},
      {"c/a/f.Vyr.12345,,", ",skipped,"},  {"c/e/e1.vyr,e/e1.png,", ",empty,"},
      {"c/e/e2.vyr,e/e2.png,", ",empty,"}, {"c/e/e3.vyr,e/e3.png,", ",empty,"},
      {"c/e/e4.vyr,e/e4.png,", ",empty,"}, {"c/e/e5.vyr,e/e5.png,", ",empty,"},
      {"c/shut,,", ",unreadable,"},        {"c/a/locked.vyr,,", ",unreadable,,,読む権限がありません"},
  };
  for (const auto& row : rows) {
    const std::size_t at = report.find(std::string("\n") + row.start);
    ASSERT_NE(at, std::string::npos) << row.start << "\n" << report;
    const std::string line = report.substr(at + 1, report.find("\r\n", at) - at - 1);
    EXPECT_NE(line.find(row.status), std::string::npos) << line;
  }
  for (const char* absent : {"c/a/g.vyr", "c/a/h.vyr", "c/a/i.png", "c/a/j.docx", "c/a/vyr.txt", "c/shut/x.vyr"}) {
    EXPECT_EQ(report.find(absent), std::string::npos) << absent;
  }
  const std::string page = ReadBytes(dir_ / "out/index.html");
  EXPECT_EQ(page.find("hunter2"), std::string::npos);
  EXPECT_EQ(report.find("hunter2"), std::string::npos);
  EXPECT_NE(r.err.find("2 unreadable"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cannot read 'c/a/locked.vyr': Permission denied\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("2 outside"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("5 empty"), std::string::npos) << r.err;
  fs::permissions(dir_ / "c/shut", fs::perms::all);
}

// A name reaches standard error with its control characters escaped, never raw.
TEST_F(TClassMode, ControlCharactersInNamesAreEscapedOnStandardError) {
  Program("c/ok.vyr", "LINE 0 0 1 1 1\r\n");
  fs::create_symlink("nowhere", dir_ / "c/a\x1b[2J\nb.vyr");
  const TResult r = Render({"--class", "out", "c"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("cannot read 'c/a\\x1b[2J\\nb.vyr'"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
}

// The row and the card give the reason in Japanese; standard error keeps the system's words.
TEST(ClassReport, AnUnreadableProgramsReasonIsInJapanese) {
  const struct {
    int code;
    std::string reason;
  } cases[] = {
      {EACCES, "読む権限がありません"},
      {ENOENT, "ファイルがありません"},
      {0, "普通のファイルではありません"},
      {EISDIR, "普通のファイルではありません"},
      {EIO, "読み込み中にエラーが起きました（Input/output error）"},
      {ELOOP, "ファイルを読めません（Too many levels of symbolic links）"},
  };
  for (const auto& c : cases) EXPECT_EQ(UnreadableReason(c.code), c.reason) << c.code;
}

TEST(ClassNames, AProgramSavedAsUtf8IsToldApart) {
  const struct {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"\xEF\xBB\xBFLINE 0 0 1 1 1\r\n", true},     // a byte-order mark
      {"TEXT 0 0 1 日本\r\n", true},                // Japanese in UTF-8
      {Utf8ToCp932("TEXT 0 0 1 日本\r\n"), false},  // the same in code page 932
      {Utf8ToCp932("TEXT 0 0 1 ｱｲｳ\r\n"), false},   // half-width kana, single bytes
      {"LINE 0 0 1 1 1\r\n", false},                // ASCII is both
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LooksSavedAsUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(ClassNames, PictureNamesAreValidUtf8AndDoNotMeet) {
  const struct {
    const char* program;
    const char* picture;
  } cases[] = {
      {"c/\x8a\x77\x90\xb6.vyr", "学生.png"},  // code page 932
      {"c/日本.vyr", "日本.png"},
      {"c/100%.vyr", "100%25.png"},
      {"c/\x80\xff.vyr", "%80%FF.png"},  // neither UTF-8 nor code page 932
      {"c/\x8a\x77%.vyr", "学%25.png"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureNames({c.program, "c/z.vyr"}, ".png").front(), c.picture) << c.program;
  }
  EXPECT_THROW(PictureNames({"c/\x8a\x77\x90\xb6.vyr", "c/学生.vyr"}, ".png"), TVyrError);
  EXPECT_THROW(PictureNames({"c/a.vyr", "c/a.card.vyr"}, ".png"), TVyrError);  // a's card picture
  // "%" itself is escaped, so a name that spells an escape does not meet the byte it spells.
  EXPECT_NO_THROW(PictureNames({"c/%41.vyr", "c/A.vyr", "c/%2541.vyr"}, ".png"));
}

}  // namespace
}  // namespace vyr::render
