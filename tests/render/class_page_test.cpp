// SPDX-License-Identifier: MIT
// The class page's parts on their own: the card's reduced picture, the lines a card shows,
// the report's cells, and a page for a class with one very large program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "card_picture.h"
#include "class_page.h"
#include "program_file.h"
#include "run_command.h"
#include "scratch_folder.h"
#include "surface.h"

namespace vyr::render {
namespace {

namespace fs = std::filesystem;

// Tiny pictures drawn as rows of letters, one a pixel.
const std::map<char, TColor> kInk = {
    {'.', MakeColor(255, 255, 255)}, {'#', MakeColor(0, 0, 0)},   {'n', MakeColor(0, 0, 96)},
    {'y', MakeColor(255, 255, 0)},   {'b', MakeColor(0, 0, 255)}, {'g', MakeColor(0, 160, 0)},
};

TSurface Draw(const std::vector<std::string>& rows) {
  TSurface s(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
  for (int row = 0; row < s.Height(); ++row) {
    for (int col = 0; col < s.Width(); ++col) s.SetPixel(col, row, kInk.at(rows[row][col]));
  }
  return s;
}

std::vector<std::string> Letters(const TSurface& s) {
  std::vector<std::string> rows;
  for (int row = 0; row < s.Height(); ++row) {
    std::string letters;
    for (int col = 0; col < s.Width(); ++col) {
      char letter = '?';
      for (const auto& [l, colour] : kInk) {
        if (colour == s.Pixel(col, row)) letter = l;
      }
      letters.push_back(letter);
    }
    rows.push_back(letters);
  }
  return rows;
}

TEST(CardPicture, KeepsEveryOnePixelLineAtHalfTheSize) {
  const struct {
    const char* what;
    std::vector<std::string> picture, card;
  } cases[] = {
      {"white stays white", {"....", "....", "....", "...."}, {"..", ".."}},
      {"a line on the first row of a block", {"####", "....", "....", "...."}, {"##", ".."}},
      {"a line on the second row of a block", {"....", "####", "....", "...."}, {"##", ".."}},
      {"a line on the third row", {"....", "....", "####", "...."}, {"..", "##"}},
      {"a line on the fourth row", {"....", "....", "....", "####"}, {"..", "##"}},
      {"a line down the second column", {".#..", ".#..", ".#..", ".#.."}, {"#.", "#."}},
      {"a line down the third column", {"..#.", "..#.", "..#.", "..#."}, {".#", ".#"}},
      {"a slanting line", {"#...", ".#..", "..#.", "...#"}, {"#.", ".#"}},
      {"one dark pixel", {"....", "....", "...#", "...."}, {"..", ".#"}},
      {"white text on a dark fill", {"nnnn", "....", "nnnn", "nnnn"}, {"..", "nn"}},
      {"a white gap in a dark fill", {"###.#", "###.#", "###.#", "###.#"}, {"#.#", "#.#"}},
      {"a thick line keeps its width", {"##..", "##..", "##..", "##.."}, {"#.", "#."}},
      {"of two colours the one farther from the ground", {"y...", ".b..", "....", "...."}, {"b.", ".."}},
      {"a line on a green ground", {"gggg", "gggg", "gggg", "####"}, {"gg", "##"}},
      // Three colours of three pixels each about the first block: yellow, met first, is its
      // ground, so the navy stands out from it.
      {"of grounds of equal count the one met first", {"yn##", "ny##", "yn##", "####"}, {"n#", "y#"}},
      {"an odd edge, a line on the last row", {"...", "...", "###"}, {"..", "##"}},
      {"an odd edge, a line down the last column", {"..#", "..#", "..#"}, {".#", ".#"}},
      {"one pixel", {"#"}, {"#"}},
  };
  for (const auto& c : cases) {
    const TSurface card = CardPicture(Draw(c.picture));
    EXPECT_EQ(Letters(card), c.card) << c.what;
  }
}

TEST(CardPicture, APictureOfTheWindowGivesTheCardSize) {
  TSurface picture(kPictureWidth, kPictureHeight);
  // A one-pixel line on every row phase, at the bottom and right edges too.
  for (const int row : {0, 1, 2, 3, 479, 480}) {
    for (int col = 0; col < picture.Width(); ++col) picture.SetPixel(col, row, 0);
  }
  for (int row = 0; row < picture.Height(); ++row) picture.SetPixel(640, row, 0);
  const TSurface card = CardPicture(picture);
  ASSERT_EQ(card.Width(), 321);
  ASSERT_EQ(card.Height(), 241);
  for (const int row : {0, 1, 239, 240}) EXPECT_EQ(card.Pixel(100, row), 0u) << row;
  EXPECT_EQ(card.Pixel(100, 2), MakeColor(255, 255, 255));
  for (const int row : {2, 100, 238}) EXPECT_EQ(card.Pixel(320, row), 0u) << row;
}

TEST(ClassPage, ALongListingShowsItsStartAndTheLinesAroundTheFailingOne) {
  const struct {
    int count, errorLine;
    std::vector<TLineRange> shown;
  } cases[] = {
      {0, 0, {}},
      {5, 0, {{1, 5}}},
      {1000, 0, {{1, 300}}},
      {1000, 18, {{1, 300}}},  // in view from the top
      {25, 19, {{1, 25}}},
      {1000, 250, {{1, 259}}},
      {1000, 291, {{1, 300}}},
      {1000, 292, {{1, 280}, {282, 301}}},
      {1000, 995, {{1, 280}, {981, 1000}}},
      {1000, 1000, {{1, 280}, {981, 1000}}},
      {1000, 2000, {{1, 300}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShownLines(c.count, c.errorLine), c.shown) << c.count << " lines, error on " << c.errorLine;
  }
}

// A row of a card's listing as a reader sees it, the numbers' column beside the lines': the
// line's number (0 beside a note of lines left out) and the line as written in the page.
struct TListingRow {
  int number = 0;
  bool numberMarked = false;
  std::string line;
};

std::vector<std::string> RowsOf(std::string_view column) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < column.size();) {
    const std::size_t end = column.find('\n', at);
    rows.emplace_back(column.substr(at, end - at));
    at = end == std::string_view::npos ? column.size() : end + 1;
  }
  return rows;
}

// Every listing of a card, or of a page, row by row; a listing whose columns differ in their
// count of rows fails the test.
std::vector<TListingRow> ListingRows(std::string_view html) {
  static constexpr std::string_view kNumbers = "<pre class=\"ln\">", kLines = "</pre><pre>", kEnd = "</pre>";
  static constexpr std::string_view kMark = "<mark class=\"bad\">", kUnmark = "</mark>";
  std::vector<TListingRow> rows;
  for (std::size_t at = html.find(kNumbers); at != std::string_view::npos; at = html.find(kNumbers, at)) {
    const std::size_t numbersEnd = html.find(kLines, at);
    const std::size_t linesEnd = html.find(kEnd, numbersEnd + kLines.size());
    if (numbersEnd == std::string_view::npos || linesEnd == std::string_view::npos) {
      ADD_FAILURE() << "a listing without both columns";
      break;
    }
    const std::vector<std::string> numbers =
        RowsOf(html.substr(at + kNumbers.size(), numbersEnd - at - kNumbers.size()));
    const std::vector<std::string> lines =
        RowsOf(html.substr(numbersEnd + kLines.size(), linesEnd - numbersEnd - kLines.size()));
    EXPECT_EQ(numbers.size(), lines.size()) << "rows of numbers and of lines";
    for (std::size_t k = 0; k < std::min(numbers.size(), lines.size()); ++k) {
      TListingRow row;
      std::string_view number = numbers[k];
      if (number.starts_with(kMark) && number.ends_with(kUnmark)) {
        row.numberMarked = true;
        number = number.substr(kMark.size(), number.size() - kMark.size() - kUnmark.size());
      }
      if (!number.empty()) row.number = std::stoi(std::string(number));
      row.line = lines[k];
      rows.push_back(row);
    }
    at = linesEnd;
  }
  return rows;
}

// The line numbers of a card's listing, in order.
std::vector<int> NumbersOnCard(const std::string& card) {
  std::vector<int> numbers;
  for (const TListingRow& row : ListingRows(card)) {
    if (row.number != 0) numbers.push_back(row.number);
  }
  return numbers;
}

// The rows whose line or number is marked as the failing one.
std::vector<TListingRow> MarkedRows(const std::string& card) {
  std::vector<TListingRow> marked;
  for (const TListingRow& row : ListingRows(card)) {
    if (row.numberMarked || row.line.find("<mark") != std::string::npos) marked.push_back(row);
  }
  return marked;
}

TEST(ClassPage, ACardSaysWhatItLeavesOut) {
  std::vector<std::string> listing;
  for (int i = 1; i <= 1000; ++i) listing.push_back("REM " + std::to_string(i));
  listing[9] = std::string(300, 'A') + "\x93\xfa";  // a line longer than the card shows, in code page 932
  TClassOutcome o;
  o.program = "l/long.vyr";
  o.link = "l/long.png";
  o.status = TClassStatus::csError;
  o.errorLine = 500;
  const std::string card = Card(o, listing);

  std::vector<int> expected;
  for (int i = 1; i <= 280; ++i) expected.push_back(i);
  for (int i = 490; i <= 509; ++i) expected.push_back(i);
  EXPECT_EQ(NumbersOnCard(card), expected);
  // The failing line is marked, and numbered, in both columns of its row, and no other.
  const std::vector<TListingRow> marked = MarkedRows(card);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0].number, 500);
  EXPECT_TRUE(marked[0].numberMarked);
  EXPECT_EQ(marked[0].line, "<mark class=\"bad\">REM 500</mark>");
  // Each note of what is left out is a row of its own, with no number beside it.
  const std::vector<TListingRow> rows = ListingRows(card);
  ASSERT_EQ(rows.size(), 302u);
  EXPECT_EQ(rows[279].number, 280);
  EXPECT_EQ(rows[280].number, 0);
  EXPECT_EQ(rows[280].line.find("<span class=\"gap\">… 281〜489 行目"), 0u) << rows[280].line;
  EXPECT_EQ(rows[281].number, 490);
  EXPECT_EQ(rows[301].number, 0);
  EXPECT_EQ(rows[9].line.find(std::string(255, 'A') + "<span class=\"gap\">"), 0u);
  EXPECT_NE(card.find("… 281〜489 行目（209 行）は省略、全 1000 行 …"), std::string::npos);
  EXPECT_NE(card.find("… 510〜1000 行目（491 行）は省略、全 1000 行 …"), std::string::npos);
  EXPECT_NE(card.find(std::string(255, 'A') + "<span class=\"gap\"> …（この行の残り 47 バイトは省略）"),
            std::string::npos);
  EXPECT_NE(card.find("<div class=\"listing from-end\">"), std::string::npos);

  // A card without an error shows the start, from the top.
  o.status = TClassStatus::csOk;
  o.errorLine = 0;
  const std::string ok = Card(o, listing);
  EXPECT_EQ(NumbersOnCard(ok).size(), 300u);
  EXPECT_NE(ok.find("<div class=\"listing\">"), std::string::npos);
  EXPECT_NE(ok.find("… 301〜1000 行目（700 行）は省略、全 1000 行 …"), std::string::npos);
}

TEST(ClassPage, TheCardShowsItsOwnPictureLinkedToTheWholeOneAndItsHint) {
  TClassOutcome o;
  o.program = "l/a.vyr";
  o.link = "l/a%20b.png";
  o.cardLink = "l/a%20b-card.png";
  o.hint = "UTF-8 で保存されたファイルのようです";
  const std::string card = Card(o, std::vector<std::string>{"END"});
  EXPECT_NE(card.find("<a class=\"picture\" href=\"l/a%20b.png\"><img class=\"own\" src=\"l/a%20b-card.png\" "
                      "width=\"321\" height=\"241\""),
            std::string::npos)
      << card;
  EXPECT_NE(card.find("<p class=\"hint\">UTF-8 で保存されたファイルのようです</p>"), std::string::npos);
  EXPECT_NE(card.find("<span class=\"word\">正常</span>"), std::string::npos);

  o.cardLink.clear();
  EXPECT_NE(
      Card(o, std::vector<std::string>{"END"})
          .find("<a class=\"picture\" href=\"l/a%20b.png\"><img src=\"l/a%20b.png\" width=\"641\" height=\"481\""),
      std::string::npos);
}

TEST(ClassPage, EntriesThatDidNotRunShowTheirReasonInJapanese) {
  const struct {
    TClassStatus status;
    const char* word;
    const char* reason;
  } cases[] = {
      {TClassStatus::csSkipped, "対象外", "実行していません"},
      {TClassStatus::csOutside, "フォルダー外", "クラスのフォルダーの外を指しています"},
      {TClassStatus::csUnreadable, "読めない", "プログラムを読めません"},
  };
  for (const auto& c : cases) {
    TClassOutcome o;
    o.program = "l/x.vyr.txt";
    o.picture = "l/x.png";
    o.status = c.status;
    o.lines = 3;
    o.errorLine = 2;
    const std::string card = Card(o, std::vector<std::string>{"A", "B", "C"});
    EXPECT_NE(card.find(std::string("<span class=\"word\">") + c.word + "</span>"), std::string::npos) << c.word;
    EXPECT_NE(card.find(std::string("</span> ") + c.reason + "</p>"), std::string::npos) << c.word;
    EXPECT_EQ(card.find("<img"), std::string::npos) << c.word;
    EXPECT_EQ(card.find("listing"), std::string::npos) << c.word;
    EXPECT_EQ(ReportRow(o),
              std::string("l/x.vyr.txt,,") + std::string(StatusWord(c.status)) + ",,," + c.reason + "\r\n");
    o.message = "フォルダーへのリンクです";
    EXPECT_NE(Card(o, {}).find("<p class=\"reason\">フォルダーへのリンクです</p>"), std::string::npos) << c.word;
    EXPECT_EQ(ReportRow(o), "l/x.vyr.txt,," + std::string(StatusWord(c.status)) + ",,,フォルダーへのリンクです\r\n");
  }
}

TEST(ClassReport, ACellThatASpreadsheetWouldTakeForAFormulaBeginsWithAnApostrophe) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"-1+2", "'-1+2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"=a,b", "\"'=a,b\""},
      {"a=b-c", "a=b-c"},
      {"'=", "'="},
      {"\nx", "\"\nx\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.in), c.out) << c.in;

  TClassOutcome o;
  o.program = "=cmd|' /C calc'!A0.vyr";
  o.picture = "-x.png";
  o.status = TClassStatus::csError;
  o.lines = 4;
  o.errorLine = 2;
  o.message = "-1 は範囲外";
  EXPECT_EQ(ReportRow(o), "'=cmd|' /C calc'!A0.vyr,'-x.png,error,4,2,'-1 は範囲外\r\n");
}

TEST(ClassPage, ThePageNamesTheRunTimeTheCountsAndTheKeptFiles) {
  TClassSummary s;
  for (const TClassStatus status :
       {TClassStatus::csOk, TClassStatus::csOk, TClassStatus::csEmpty, TClassStatus::csSkipped}) {
    s.Add(status);
  }
  s.runTime = "2026-12-17 11:43";
  s.kept = {"report.csv → report-20261217-114300.csv", "<b>.png → x"};
  const std::string page = PageStart(s);
  EXPECT_NE(page.find("<p class=\"counts\">正常 <b>2</b>・白紙 <b>1</b>・対象外 <b>1</b></p>"), std::string::npos);
  EXPECT_NE(page.find("実行日時 <time datetime=\"2026-12-17T11:43\">2026-12-17 11:43</time>"), std::string::npos);
  EXPECT_NE(page.find("<li>report.csv → report-20261217-114300.csv</li>"), std::string::npos);
  EXPECT_NE(page.find("<li>&lt;b&gt;.png → x</li>"), std::string::npos);
}

// A class with a program of 50 MB in many lines, and one of a single line of 10 MB.
TEST(ClassPage, AVeryLargeProgramKeepsThePageSmall) {
  const testing::TScratchFolder folder;
  const fs::path root = folder.Root();
  fs::create_directories(root / "class/a");
  fs::create_directories(root / "class/b");
  {
    // The largest programs the editor opens: near its limit of characters, and of one line.
    std::string big;
    big.reserve(kProgramCharacterLimit);
    while (big.size() < kProgramCharacterLimit - 64) big += "REM <&> line " + std::to_string(big.size()) + "\r\n";
    big += "oops\r\n";
    testing::WriteBytes(root / "class/a/big.vyr", big);
    testing::WriteBytes(root / "class/b/wide.vyr", "REM " + std::string(kProgramLineLimit - 4, '&') + "\r\n");
  }
  testing::TCommandOptions options;
  options.folder = root.string();
  const testing::TCommandResult run = testing::RunCommand(VYR_RENDER, {"--class", "out", "class"}, options);
  ASSERT_EQ(run.status, 1) << run.err;
  const std::string page = testing::ReadBytes(root / "out/index.html");
  EXPECT_LT(page.size(), 5u << 20);
  EXPECT_EQ(NumbersOnCard(page).size(), 300u + 1u);
  const std::vector<TListingRow> marked = MarkedRows(page);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0].line, "<mark class=\"bad\">OOPS</mark>");
}

}  // namespace
}  // namespace vyr::render
