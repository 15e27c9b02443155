// SPDX-License-Identifier: MIT
// The class page's parts on their own: the card's reduced picture, the lines a card shows,
// the report's cells, a page for a class with one very large program, and the page of a
// class graded against a model: the diff picture's colours, the cards' counts and groups, the
// overview and the digest that lets its script run.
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
#include "sha256.h"
#include "surface.h"

namespace vyr::render {
namespace {

namespace fs = std::filesystem;

// Tiny pictures drawn as rows of letters, one a pixel.
const std::map<char, TColor> kInk = {
    {'.', MakeColor(255, 255, 255)}, {'#', MakeColor(0, 0, 0)},   {'n', MakeColor(0, 0, 96)},
    {'y', MakeColor(255, 255, 0)},   {'b', MakeColor(0, 0, 255)}, {'g', MakeColor(0, 160, 0)},
};

// Builds a surface as wide as the first row and as tall as the count of rows, one pixel per
// letter. It needs at least one row, and every row as long as the first. kInk.at() throws
// std::out_of_range for a letter outside the palette.
TSurface Draw(const std::vector<std::string>& rows) {
  TSurface s(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
  for (int row = 0; row < s.Height(); ++row) {
    for (int col = 0; col < s.Width(); ++col) s.SetPixel(col, row, kInk.at(rows[row][col]));
  }
  return s;
}

// Reads a surface back as letters, the inverse of Draw. A pixel whose colour is none of kInk's
// becomes '?', so an unexpected colour on a card shows up plainly in the failure message.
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

// Each card pixel stands for a two-by-two block, and an odd edge is rounded up. A width of 3 gives
// 2, 5 gives 3 and 1 gives 1, as the odd-edge and one-pixel cases expect.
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
  // Each case is drawn, reduced and read back as letters, then compared row by row; the case's
  // description names it on failure.
  for (const auto& c : cases) {
    const TSurface card = CardPicture(Draw(c.picture));
    EXPECT_EQ(Letters(card), c.card) << c.what;
  }
}

// Row 480 and column 640 are the last of the picture. The expected 321 by 241 card is that 641 by
// 481 size halved and rounded up: (641 + 1) / 2 = 321.
TEST(CardPicture, APictureOfTheWindowGivesTheCardSize) {
  TSurface picture(kPictureWidth, kPictureHeight);
  // A one-pixel line on every row phase, at the bottom and right edges too.
  for (const int row : {0, 1, 2, 3, 479, 480}) {
    // Colour 0 is black here, the value the checks below compare against.
    for (int col = 0; col < picture.Width(); ++col) picture.SetPixel(col, row, 0);
  }
  // A vertical line in the last, odd column, which should survive as card column 320.
  for (int row = 0; row < picture.Height(); ++row) picture.SetPixel(640, row, 0);
  const TSurface card = CardPicture(picture);
  ASSERT_EQ(card.Width(), 321);
  ASSERT_EQ(card.Height(), 241);
  // Card row 2 draws on picture rows 4 and 5, which were left white; this proves that lines are
  // not smeared into neighbouring blocks.
  for (const int row : {0, 1, 239, 240}) EXPECT_EQ(card.Pixel(100, row), 0u) << row;
  EXPECT_EQ(card.Pixel(100, 2), MakeColor(255, 255, 255));
  for (const int row : {2, 100, 238}) EXPECT_EQ(card.Pixel(320, row), 0u) << row;
}

// The cases pin the window in numbers, with 1000 lines throughout. An error on 250 ends the view
// at 259, nine lines past it. From 292 on, 300 lines no longer reach nine past the error, so the
// view becomes 1..280 plus a 20-line window from ten before to nine after (282..301). Near the end
// the window slides back to 981..1000. An error line past the count shows the start as if there
// were none.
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
  // Prints the count and error line of any case that fails.
  for (const auto& c : cases) {
    EXPECT_EQ(ShownLines(c.count, c.errorLine), c.shown) << c.count << " lines, error on " << c.errorLine;
  }
}

// A row of a card's listing as a reader sees it, the numbers' column beside the lines': the
// line's number (0 beside a note of lines left out) and the line as written in the page.
struct TListingRow {
  // Zero marks a note row, which has nothing in the numbers column.
  int number = 0;
  // True when the number was wrapped in the failing-line mark.
  bool numberMarked = false;
  // Kept with its markup and escapes, as the page holds it.
  std::string line;
};

// Splits at '\n' without a trailing empty row: "1\n2\n" and "1\n2" both give {"1", "2"}, "\n\n"
// gives two empty rows and an empty column gives none.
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
  // The numbers column opens with its own pre tag, and the lines' pre follows it directly, so the
  // pair "</pre><pre>" separates the two columns.
  static constexpr std::string_view kNumbers = "<pre class=\"ln\">", kLines = "</pre><pre>", kEnd = "</pre>";
  static constexpr std::string_view kMark = "<mark class=\"bad\">", kUnmark = "</mark>";
  std::vector<TListingRow> rows;
  // Each pass handles one listing, and at moves past it, so a page with many cards yields all
  // their rows in order.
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
    // The numbers and lines must match row for row; rows past the shorter column are dropped after
    // this failure is reported.
    EXPECT_EQ(numbers.size(), lines.size()) << "rows of numbers and of lines";
    for (std::size_t k = 0; k < std::min(numbers.size(), lines.size()); ++k) {
      TListingRow row;
      std::string_view number = numbers[k];
      // The failing line's number comes wrapped in the mark, so it is unwrapped before parsing and
      // the mark is recorded.
      if (number.starts_with(kMark) && number.ends_with(kUnmark)) {
        row.numberMarked = true;
        number = number.substr(kMark.size(), number.size() - kMark.size() - kUnmark.size());
      }
      // An empty cell stays 0, as on a note row. Any other text that is not a number makes stoi
      // throw, which fails the test.
      if (!number.empty()) row.number = std::stoi(std::string(number));
      row.line = lines[k];
      rows.push_back(row);
    }
    // Searching again from the closing pre of the lines column skips this listing's own tags.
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
  // With the error on 500, the window runs from ten before to nine after: 490..509.
  o.errorLine = 500;
  const std::string card = Card(o, listing);

  std::vector<int> expected;
  // Expected numbers: the 280 lines of the start, then the 20-line window.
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
  // 280 numbered rows, one note, 20 numbered rows and a closing note give 302.
  ASSERT_EQ(rows.size(), 302u);
  EXPECT_EQ(rows[279].number, 280);
  EXPECT_EQ(rows[280].number, 0);
  // The note for 281..489 counts 489 − 281 + 1 = 209 lines; the one after the window counts 1000 −
  // 510 + 1 = 491.
  EXPECT_EQ(rows[280].line.find("<span class=\"gap\">… 281〜489 行目"), 0u) << rows[280].line;
  EXPECT_EQ(rows[281].number, 490);
  EXPECT_EQ(rows[301].number, 0);
  EXPECT_EQ(rows[9].line.find(std::string(255, 'A') + "<span class=\"gap\">"), 0u);
  EXPECT_NE(card.find("… 281〜489 行目（209 行）は省略、全 1000 行 …"), std::string::npos);
  EXPECT_NE(card.find("… 510〜1000 行目（491 行）は省略、全 1000 行 …"), std::string::npos);
  EXPECT_NE(card.find(std::string(255, 'A') + "<span class=\"gap\"> …（この行の残り 47 バイトは省略）"),
            std::string::npos);
  // An error card's listing div carries the from-end class; the card without an error below has
  // the plain class.
  EXPECT_NE(card.find("<div class=\"listing from-end\">"), std::string::npos);

  // A card without an error shows the start, from the top.
  o.status = TClassStatus::csOk;
  o.errorLine = 0;
  const std::string ok = Card(o, listing);
  // Without an error, 300 lines are shown and the note covers the other 700 (301..1000).
  EXPECT_EQ(NumbersOnCard(ok).size(), 300u);
  EXPECT_NE(ok.find("<div class=\"listing\">"), std::string::npos);
  EXPECT_NE(ok.find("… 301〜1000 行目（700 行）は省略、全 1000 行 …"), std::string::npos);
}

// With a cardLink, the picture is the card-sized one (321 by 241), linked to the whole picture.
// The status is left as constructed, and the card shows the word 正常.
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

  // Without a card picture, the card falls back to showing the whole picture at its full 641 by
  // 481.
  o.cardLink.clear();
  EXPECT_NE(
      Card(o, std::vector<std::string>{"END"})
          .find("<a class=\"picture\" href=\"l/a%20b.png\"><img src=\"l/a%20b.png\" width=\"641\" height=\"481\""),
      std::string::npos);
}

// These statuses never ran, so lines and errorLine are set to prove they are ignored: no picture
// and no listing appear.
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
    // The report leaves the picture, line count and error line cells empty for these statuses even
    // though they are set, and gives the status's default reason.
    EXPECT_EQ(ReportRow(o),
              std::string("l/x.vyr.txt,,") + std::string(StatusWord(c.status)) + ",,," + c.reason + "\r\n");
    // A message replaces the default reason, both in the card's reason paragraph and in the
    // report's last cell.
    o.message = "フォルダーへのリンクです";
    EXPECT_NE(Card(o, {}).find("<p class=\"reason\">フォルダーへのリンクです</p>"), std::string::npos) << c.word;
    EXPECT_EQ(ReportRow(o), "l/x.vyr.txt,," + std::string(StatusWord(c.status)) + ",,,フォルダーへのリンクです\r\n");
  }
}

// A cell starting with =, +, -, @, tab or CR gets an apostrophe. A cell holding a quote, comma, CR
// or LF is then quoted, with its quotes doubled. So "=a,b" becomes "'=a,b" in quotes, while "\nx"
// is only quoted. "a=b-c" and "'=" pass unchanged, because their first character is none of those.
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
  // The program, picture and message cells each go through CsvField; the status and the two counts
  // go in as they are.
  EXPECT_EQ(ReportRow(o), "'=cmd|' /C calc'!A0.vyr,'-x.png,error,4,2,'-1 は範囲外\r\n");
}

// Four Add calls give two ok, one empty and one skipped; the counts line lists them in that order.
TEST(ClassPage, ThePageNamesTheRunTimeTheCountsAndTheKeptFiles) {
  TClassSummary s;
  for (const TClassStatus status :
       {TClassStatus::csOk, TClassStatus::csOk, TClassStatus::csEmpty, TClassStatus::csSkipped}) {
    s.Add(status);
  }
  // The run time appears both as written and as a datetime attribute with a T between date and
  // time.
  s.runTime = "2026-12-17 11:43";
  s.kept = {"report.csv → report-20261217-114300.csv", "<b>.png → x"};
  const std::string page = PageStart(s);
  EXPECT_NE(page.find("<p class=\"counts\">正常 <b>2</b>・白紙 <b>1</b>・対象外 <b>1</b></p>"), std::string::npos);
  EXPECT_NE(page.find("実行日時 <time datetime=\"2026-12-17T11:43\">2026-12-17 11:43</time>"), std::string::npos);
  EXPECT_NE(page.find("<li>report.csv → report-20261217-114300.csv</li>"), std::string::npos);
  // Kept file names are HTML-escaped, so "<b>" reaches the page as "&lt;b&gt;".
  EXPECT_NE(page.find("<li>&lt;b&gt;.png → x</li>"), std::string::npos);
}

TEST(Sha256, GivesTheKnownDigests) {
  // Writes each byte as two lowercase hex digits, the high nibble first.
  const auto hex = [](const std::array<std::uint8_t, 32>& digest) {
    std::string text;
    for (const std::uint8_t b : digest) {
      constexpr std::string_view kHex = "0123456789abcdef";
      text.push_back(kHex[b >> 4]);
      text.push_back(kHex[b & 15]);
    }
    return text;
  };
  const struct {
    std::string in;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the block, and a second one is needed.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // A million bytes passes through many blocks, which exercises the running state, not just one
  // padded block.
  for (const auto& c : cases) EXPECT_EQ(hex(Sha256(c.in)), c.digest) << c.in.size() << " bytes";
  // A 32-byte digest is ten groups of three plus two bytes: 40 + 3 characters and one '='.
  EXPECT_EQ(Base64(Sha256("abc")), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
}

// One leftover byte gives two characters and "==", two give three and "=", and three need no
// padding.
TEST(Sha256, Base64PadsTheLastGroup) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}};
  for (const auto& c : cases) {
    const std::string_view in = c.in;
    EXPECT_EQ(Base64({reinterpret_cast<const std::uint8_t*>(in.data()), in.size()}), c.out) << c.in;
  }
}

// When both pixels are the same non-white colour, it is dimmed: a channel of 0 rises to 191 and a
// channel of 255 stays. So black becomes (191, 191, 191) and blue becomes (191, 191, 255).
TEST(DiffPicture, EachPixelSaysHowTheLearnersDiffersFromTheModels) {
  const TColor white = MakeColor(255, 255, 255), black = MakeColor(0, 0, 0), blue = MakeColor(0, 0, 255);
  const struct {
    const char* what;
    TColor model, learner, diff;
  } cases[] = {
      {"white in both stays white", white, white, white},
      {"the same black, dimmed", black, black, MakeColor(191, 191, 191)},
      {"the same blue, dimmed", blue, blue, MakeColor(191, 191, 255)},
      {"drawn in the model only", black, white, kDiffMissing},
      {"drawn in the learner's only", white, blue, kDiffExtra},
      {"drawn in both, in other colours", black, blue, kDiffOther},
  };
  for (const auto& c : cases) EXPECT_EQ(DiffPixel(c.model, c.learner), c.diff) << c.what;
  // No dimmed pixel can be taken for a strong colour.
  for (const TColor strong : {kDiffMissing, kDiffExtra, kDiffOther}) {
    // Every dimmed colour in the cases above has all its channels at 191 or more, so a strong
    // colour with one channel under 191 cannot equal one of them.
    EXPECT_LT(std::min({RedOf(strong), GreenOf(strong), BlueOf(strong)}), 191);
  }
}

// A card of a class graded against a model, as the run gives it.
TClassOutcome Graded() {
  TClassOutcome o;
  o.index = 7;
  o.program = "l/<b>.vyr";
  o.link = "l/%3Cb%3E.png";
  o.cardLink = "l/%3Cb%3E.card.png";
  o.differingPixels = 1234;
  o.diffLink = "l/%3Cb%3E.diff.png";
  o.diffCardLink = "l/%3Cb%3E.diff.card.png";
  return o;
}

TEST(ClassPage, AGradedCardShowsTheCountTheMatchAndTheDiffPicture) {
  TClassOutcome o = Graded();
  const std::string card = Card(o, std::vector<std::string>{"END"});
  // rfind from position 0 checks that the card starts with this tag. The status is left as
  // constructed, giving the ok class.
  EXPECT_EQ(card.rfind("<article class=\"card ok\" id=\"c7\">\n", 0), 0u) << card;
  EXPECT_NE(card.find("<p class=\"compare\"><span class=\"match no\">不一致</span> 手本と違う画素 <b>1234</b></p>"),
            std::string::npos)
      << card;
  EXPECT_NE(
      card.find("<a class=\"picture diff\" href=\"l/%3Cb%3E.diff.png\"><img class=\"own\" "
                "src=\"l/%3Cb%3E.diff.card.png\" width=\"321\" height=\"241\" alt=\"l/&lt;b&gt;.vyr と手本の違い\""),
      std::string::npos)
      << card;
  // The heading and both pictures are one block, which a printed sheet keeps whole.
  const std::size_t head = card.find("<div class=\"head\">"), end = card.find("</div>\n<div class=\"listing");
  ASSERT_NE(head, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(head, card.find("<h2"));
  EXPECT_LT(card.find("class=\"picture diff\""), end);

  // A match with zero differing pixels and no diff card: the whole diff picture is shown at full
  // size instead.
  o.matches = true;
  o.differingPixels = 0;
  o.diffCardLink.clear();
  const std::string match = Card(o, std::vector<std::string>{"END"});
  EXPECT_NE(match.find("<span class=\"match yes\">一致</span> 手本と違う画素 <b>0</b>"), std::string::npos);
  EXPECT_NE(match.find("<a class=\"picture diff\" href=\"l/%3Cb%3E.diff.png\"><img src=\"l/%3Cb%3E.diff.png\" "
                       "width=\"641\" height=\"481\""),
            std::string::npos)
      << match;

  // Not compared: no count, no match, no diff picture.
  for (const TClassStatus status : {TClassStatus::csOk, TClassStatus::csSkipped}) {
    TClassOutcome plain = Graded();
    plain.status = status;
    if (status == TClassStatus::csOk) plain.differingPixels = -1;
    const std::string card = Card(plain, std::vector<std::string>{"END"});
    EXPECT_EQ(card.find("compare"), std::string::npos) << card;
    EXPECT_EQ(card.find("diff"), std::string::npos) << card;
  }
}

// Each part of the mark appears only when its group is above 0. The parts are joined by ・, and
// both link to the groups' heading.
TEST(ClassPage, AGroupMarkNamesTheCardsGroups) {
  const struct {
    int picture, listing;
    const char* mark;
  } cases[] = {
      {0, 0, ""},
      {1, 0, "<p class=\"group\"><a href=\"#groups-title\">同じ絵 1</a></p>\n"},
      {0, 2, "<p class=\"group\"><a href=\"#groups-title\">同じリスト 2</a></p>\n"},
      {3, 1, "<p class=\"group\"><a href=\"#groups-title\">同じ絵 3・同じリスト 1</a></p>\n"},
  };
  for (const auto& c : cases) {
    TClassOutcome o;
    o.samePicture = c.picture;
    o.sameListing = c.listing;
    EXPECT_EQ(GroupMark(o), c.mark) << c.picture << ", " << c.listing;
  }
  // Every card carries the slot, so a caller can splice GroupMark in after numbering the groups.
  EXPECT_NE(Card(TClassOutcome{}, {}).find(kGroupSlot), std::string::npos);
}

// The text of the page's one script, as it is between its tags.
std::string ScriptOf(const std::string& page) {
  const std::size_t start = page.find("<script>"), end = page.find("</script>");
  if (start == std::string::npos || end == std::string::npos) return {};
  return page.substr(start + 8, end - start - 8);
}

// Three rows cover a match in two groups, a failing run with a count and an unreadable entry, each
// seen in the overview table.
TEST(ClassPage, AGradedPageShowsTheModelTheGroupsAndTheOverview) {
  TClassSummary s;
  s.modelLink = "model%20answer.png";
  s.modelName = "手本/<家>.vyr";
  s.tolerance = 12;
  s.samePictureGroups = {{"山田太郎", "小川杏"}, {"a", "b", "c"}};
  s.sameListingGroups = {{"<x>", "y"}};
  TClassOutcome first = Graded();
  first.index = 0;
  first.matches = true;
  first.differingPixels = 3;
  first.samePicture = 2;
  first.sameListing = 1;
  TClassOutcome failed;
  failed.index = 1;
  failed.program = "l/bad.vyr";
  failed.status = TClassStatus::csError;
  failed.errorLine = 4;
  failed.differingPixels = 20;
  TClassOutcome unread;
  unread.index = 2;
  unread.program = "l/gone.vyr";
  unread.status = TClassStatus::csUnreadable;
  s.rows = {first, failed, unread};
  for (const TClassOutcome& o : s.rows) s.Add(o.status);
  const std::string page = PageStart(s);

  // The model's name is escaped, and the tolerance of 12 appears in the match rule here and in the
  // CSS note below.
  EXPECT_NE(page.find("<p class=\"model-name\">手本/&lt;家&gt;.vyr：手本と違う画素が <b>12</b> 以下なら一致</p>"),
            std::string::npos);
  EXPECT_NE(page.find("<a href=\"model%20answer.png\"><img src=\"model%20answer.png\" width=\"641\" height=\"481\""),
            std::string::npos);
  EXPECT_NE(page.find("--tolerance-note: \"（12 画素まで一致）\""), std::string::npos);
  // The legend's colours are the diff picture's own.
  for (const auto& [name, colour] :
       {std::pair{"missing", kDiffMissing}, {"extra", kDiffExtra}, {"other", kDiffOther}}) {
    // 64 bytes is room enough for the longest rule, the one for "missing".
    char rule[64];
    // The expected rule is printed from the kDiff constants, so the legend has to track the diff
    // picture's own colours.
    std::snprintf(rule, sizeof rule, ".swatch.%s { background: #%02x%02x%02x; }", name, RedOf(colour), GreenOf(colour),
                  BlueOf(colour));
    EXPECT_NE(page.find(rule), std::string::npos) << rule;
    EXPECT_NE(page.find(std::string("<span class=\"swatch ") + name + "\">"), std::string::npos) << name;
  }

  EXPECT_NE(page.find("写したとは限りません"), std::string::npos);
  EXPECT_NE(
      page.find("<li>同じ絵 1: 山田太郎, 小川杏</li>\n<li>同じ絵 2: a, b, c</li>\n<li>同じリスト 1: &lt;x&gt;, y</li>"),
      std::string::npos)
      << page;

  // The status cell's data-key is 0 for ok, 1 for error and 3 for unreadable. The pixel cell's
  // data-key is the count itself.
  EXPECT_NE(page.find("<tr data-status=\"ok\"><td><a href=\"#c0\">l/&lt;b&gt;.vyr</a></td><td data-key=\"0\">正常</td>"
                      "<td class=\"n\"></td><td class=\"n\" data-key=\"3\">3 <span class=\"match yes\">一致</span></td>"
                      "<td>同じ絵 2・同じリスト 1</td></tr>"),
            std::string::npos)
      << page;
  EXPECT_NE(
      page.find("<tr data-status=\"error\"><td><a href=\"#c1\">l/bad.vyr</a></td><td data-key=\"1\">エラー</td>"
                "<td class=\"n\">4</td><td class=\"n\" data-key=\"20\">20 <span class=\"match no\">不一致</span>"),
      std::string::npos);
  // An unreadable row leaves the error line, pixel and group cells empty.
  EXPECT_NE(
      page.find("<tr data-status=\"unreadable\"><td><a href=\"#c2\">l/gone.vyr</a></td><td data-key=\"3\">読めない"
                "</td><td class=\"n\"></td><td class=\"n\"></td><td></td></tr>"),
      std::string::npos);
  // The filter offers the statuses that occur, and comes with the script only.
  EXPECT_NE(page.find("<p id=\"overview-filter\" class=\"filter\" hidden>"), std::string::npos);
  EXPECT_NE(
      page.find("<option value=\"error\">エラー（1）</option>\n<option value=\"unreadable\">読めない（1）</option>"),
      std::string::npos);
  // No empty program was added, so the filter has no option for that status.
  EXPECT_EQ(page.find("<option value=\"empty\">"), std::string::npos);

  // The policy lets the page run its one script and nothing else.
  const std::string script = ScriptOf(page);
  ASSERT_FALSE(script.empty());
  // A second script tag would not be covered by the one hash.
  EXPECT_EQ(page.find("<script", page.find("<script>") + 1), std::string::npos);
  // The hash is of the exact script text, so any change to the script's bytes must come with the
  // matching digest in the policy.
  EXPECT_NE(
      page.find("content=\"default-src 'none'; img-src file: 'self'; style-src 'unsafe-inline'; script-src 'sha256-" +
                Base64(Sha256(script)) + "'\">"),
      std::string::npos);
  EXPECT_EQ(page.find("unsafe-eval"), std::string::npos);
  EXPECT_NE(page.find("<input type=\"checkbox\" id=\"one-per-page\">"), std::string::npos);
  // onePerPage turns the checkbox on at load.
  s.onePerPage = true;
  EXPECT_NE(PageStart(s).find("<input type=\"checkbox\" id=\"one-per-page\" checked>"), std::string::npos);
}

// A single Add without a model or rows: the page must hold no script or policy for one, and no
// model, groups or overview sections.
TEST(ClassPage, APageWithoutAModelOrRowsHasNoneOfTheirParts) {
  TClassSummary s;
  s.Add(TClassStatus::csOk);
  const std::string page = PageStart(s);
  for (const char* part : {"<script", "script-src", "class=\"model\"", "class=\"groups\"", "id=\"overview\""}) {
    EXPECT_EQ(page.find(part), std::string::npos) << part;
  }
  // The print checkbox is there whatever the page holds.
  EXPECT_NE(page.find("id=\"one-per-page\""), std::string::npos);
  // Rows without a model: the overview has no column of differing pixels.
  TClassOutcome o;
  o.program = "a.vyr";
  s.rows = {o};
  const std::string overview = PageStart(s);
  EXPECT_NE(overview.find("id=\"overview\""), std::string::npos);
  EXPECT_EQ(overview.find("手本と違う画素"), std::string::npos);
}

// Runs the real command, once without the print option and once with it, on one small program that
// draws a circle.
TEST(ClassPage, PrintOnePerPageStartsThePagesSwitchOn) {
  const testing::TScratchFolder folder;
  const fs::path root = folder.Root();
  fs::create_directories(root / "class");
  testing::WriteBytes(root / "class/a.vyr", "CIRCLE 100 100 50 4\r\n");
  testing::TCommandOptions options;
  options.folder = root.string();
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* input;
  } cases[] = {
      {{"--class", "plain", "class"}, 0, "<input type=\"checkbox\" id=\"one-per-page\">"},
      {{"--class", "sheets", "--print-one-per-page", "class"},
       0,
       "<input type=\"checkbox\" id=\"one-per-page\" checked>"},
  };
  for (const auto& c : cases) {
    const testing::TCommandResult run = testing::RunCommand(VYR_RENDER, c.arguments, options);
    ASSERT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(testing::ReadBytes(root / c.arguments[1] / "index.html").find(c.input), std::string::npos) << c.input;
  }
  // Without --class the option is refused with status 2.
  const testing::TCommandResult alone =
      testing::RunCommand(VYR_RENDER, {"--print-one-per-page", "class/a.vyr"}, options);
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("--print-one-per-page is an option of the class mode"), std::string::npos) << alone.err;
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
    // Reserving the full limit avoids regrowing a string close to its final size.
    big.reserve(kProgramCharacterLimit);
    while (big.size() < kProgramCharacterLimit - 64) big += "REM <&> line " + std::to_string(big.size()) + "\r\n";
    big += "oops\r\n";
    testing::WriteBytes(root / "class/a/big.vyr", big);
    // "REM " plus limit − 4 characters is a line exactly at the line limit, which FitsTheEditor
    // accepts. The ampersands check escaping at that size.
    testing::WriteBytes(root / "class/b/wide.vyr", "REM " + std::string(kProgramLineLimit - 4, '&') + "\r\n");
  }
  testing::TCommandOptions options;
  options.folder = root.string();
  const testing::TCommandResult run = testing::RunCommand(VYR_RENDER, {"--class", "out", "class"}, options);
  // Status 1 comes from the error on "oops", the big program's last line.
  ASSERT_EQ(run.status, 1) << run.err;
  const std::string page = testing::ReadBytes(root / "out/index.html");
  // 5u << 20 is 5 MiB, well under the roughly 50 MB of source.
  EXPECT_LT(page.size(), 5u << 20);
  // The big program's error is its last line, so its card shows 280 lines plus a window of 20. The
  // wide program adds its one line: 301 in all.
  EXPECT_EQ(NumbersOnCard(page).size(), 300u + 1u);
  const std::vector<TListingRow> marked = MarkedRows(page);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0].line, "<mark class=\"bad\">OOPS</mark>");
}

}  // namespace
}  // namespace vyr::render
