// SPDX-License-Identifier: MIT
#include "workload.h"

#include <random>
#include <string_view>

namespace vyr::bench {
namespace {

// Builds program text in memory from a seeded generator. It keeps its own count of statements,
// which `CountLine` raises and `EndLine` leaves alone, so a line that is ended but not counted is
// possible. The loops below go by that count.
class TWriter {
 public:
  explicit TWriter(std::uint32_t seed) : random_(seed) {}

  // Both bounds are included: `Uniform(0, 7)` gives one of eight values. Each call advances
  // `random_`, so the same seed and the same order of calls give the same bytes.
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  TWriter& Word(std::string_view w) {
    // A space goes before each word except at the very start of the text and right after
    // `EndLine`, whose "\r\n" leaves '\n' as the last byte.
    if (!text_.empty() && text_.back() != '\n') text_ += ' ';
    text_ += w;
    return *this;
  }
  TWriter& Number(int n) { return Word(std::to_string(n)); }
  void EndLine() { text_ += "\r\n"; }
  int Lines() const { return lines_; }
  void CountLine() { ++lines_; }

  // Letters, digits and hiragana (two bytes each in CP932), at most three words.
  std::string Text(int characters) {
    std::string t;
    int blanks = 0;
    for (int i = 0; i < characters; ++i) {
      const int kind = Uniform(0, 9);
      if (kind == 0 && blanks < 2 && i > 0 && i + 1 < characters && t.back() != ' ') {
        t += ' ';
        ++blanks;
      } else if (kind <= 6) {
        t += static_cast<char>('A' + Uniform(0, 25));
      } else if (kind == 7) {
        t += static_cast<char>('0' + Uniform(0, 9));
      } else {
        t += '\x82';
        // The second byte runs from 0x9F to 0x9F + 82, that is 0xF1.
        t += static_cast<char>(0x9F + Uniform(0, 82));  // あ..ん
      }
    }
    return t;
  }

  // Moves the text out, so it is meant to be called once, after the last statement.
  std::string Take() { return std::move(text_); }

 private:
  std::mt19937 random_;
  std::string text_;
  int lines_ = 0;
};

// Writes one statement as keyword and numbers on one line, and counts that line.
void Statement(TWriter& w, std::string_view keyword, std::initializer_list<int> values) {
  w.Word(keyword);
  for (int v : values) w.Number(v);
  w.EndLine();
  w.CountLine();
}

void TextStatement(TWriter& w, int x, int y, int colour, int characters) {
  w.Word("TEXT").Number(x).Number(y).Number(colour).Word(w.Text(characters));
  w.EndLine();
  w.CountLine();
}

// The statements of the mixed programs. With spreading fills, a fill is one statement from a
// random point, stopped only by what the program drew before; otherwise it is a box and a
// fill from the box's centre.
std::string Mixed(int lines, std::uint32_t seed, bool spreadingFills) {
  TWriter w(seed);
  // Every branch writes one counted line, except the box-and-fill pair, which writes two. When
  // fewer than two lines are left and that pair is picked, nothing is written and the loop draws
  // again. The result therefore has exactly `lines` lines, and is empty for zero or less.
  while (w.Lines() < lines) {
    // Out of 100: 30 LINE, 15 BOX, 15 CIRCLE, 12 ARC, 12 TEXT, 6 REM and 10 fill picks.
    const int pick = w.Uniform(0, 99);
    const int left = lines - w.Lines();
    if (pick < 30) {
      Statement(w, "LINE",
                {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 7)});
    } else if (pick < 45) {
      Statement(w, "BOX",
                {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 7)});
    } else if (pick < 60) {
      Statement(w, "CIRCLE", {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 200), w.Uniform(0, 7)});
    } else if (pick < 72) {
      Statement(w, "ARC",
                {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 200), w.Uniform(0, 360), w.Uniform(0, 360),
                 w.Uniform(0, 7)});
    } else if (pick < 84) {
      TextStatement(w, w.Uniform(0, 600), w.Uniform(10, 480), w.Uniform(0, 7), w.Uniform(1, 12));
    } else if (pick < 90) {
      w.Word("REM").Word(w.Text(w.Uniform(0, 20)));
      w.EndLine();
      w.CountLine();
    } else if (spreadingFills) {
      const int x = w.Uniform(0, 640), y = w.Uniform(0, 480);
      if (pick < 95)
        Statement(w, "PAINT", {x, y, w.Uniform(0, 7), w.Uniform(0, 7)});
      else
        Statement(w, "PAINT24", {x, y, w.Uniform(0, 255), w.Uniform(0, 255), w.Uniform(0, 255)});
    } else if (left >= 2) {
      // A box of up to 40 pixels a side and a fill from its centre, stopped by its outline.
      const int x = w.Uniform(0, 600), y = w.Uniform(0, 440), size = w.Uniform(2, 40);
      // A corner of at most (600, 440) plus a side of at most 40 keeps the box within 640 by 480.
      if (pick < 95) {
        const int border = w.Uniform(0, 7);
        Statement(w, "BOX", {x, y, x + size, y + size, border});
        // The fill's boundary colour is the outline's colour. For example, x=100, y=50 and size=7
        // give the box 100,50 to 107,57 and a fill from 103,53, as 7/2 rounds down.
        Statement(w, "PAINT", {x + size / 2, y + size / 2, w.Uniform(0, 7), border});
      } else {
        // The PAINT24 box is outlined in colour 0.
        Statement(w, "BOX", {x, y, x + size, y + size, 0});
        Statement(w, "PAINT24", {x + size / 2, y + size / 2, w.Uniform(0, 255), w.Uniform(0, 255), w.Uniform(0, 255)});
      }
    }
  }
  return w.Take();
}

}  // namespace

std::string MixedProgram(int lines, std::uint32_t seed) { return Mixed(lines, seed, false); }

std::string SpreadingFillProgram(int lines, std::uint32_t seed) { return Mixed(lines, seed, true); }

// Every branch writes exactly one line, so the result has exactly `lines` lines. The fills are
// split 5 PAINT to 5 PAINT24.
std::string RunMixProgram(int lines, std::uint32_t seed) {
  TWriter w(seed);
  while (w.Lines() < lines) {
    const int pick = w.Uniform(0, 99);
    if (pick < 40) {
      Statement(w, "LINE",
                {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 7)});
    } else if (pick < 55) {
      Statement(w, "BOX",
                {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 7)});
    } else if (pick < 70) {
      Statement(w, "CIRCLE", {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 200), w.Uniform(0, 7)});
    } else if (pick < 80) {
      Statement(w, "ARC",
                {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 200), w.Uniform(0, 360), w.Uniform(0, 360),
                 w.Uniform(0, 7)});
    } else if (pick < 90) {
      TextStatement(w, w.Uniform(0, 600), w.Uniform(10, 480), w.Uniform(0, 7), w.Uniform(1, 12));
    } else {
      const int x = w.Uniform(0, 640), y = w.Uniform(0, 480);
      if (pick < 95)
        Statement(w, "PAINT", {x, y, w.Uniform(0, 7), w.Uniform(0, 7)});
      else
        Statement(w, "PAINT24", {x, y, w.Uniform(0, 255), w.Uniform(0, 255), w.Uniform(0, 255)});
    }
  }
  return w.Take();
}

// The statement count is fixed at 8 + 9 + 7 + 48 + 4 + 16 = 92; the seed changes only fill points
// and colours.
std::string FillProgram(std::uint32_t seed) {
  TWriter w(seed);
  // Whole-picture fills, each over the colour of the one before.
  for (int i = 0; i < 8; ++i) Statement(w, "PAINT", {w.Uniform(0, 640), w.Uniform(0, 480), 1 + i % 6, 0});
  // A grid of 8 x 6 cells, each filled from its middle, then the whole grid in turn.
  for (int x = 0; x <= 640; x += 80) Statement(w, "LINE", {x, 0, x, 480, 0});
  // Horizontal lines at 0, 80 … 480 make 7 lines and 6 rows of cells, each row 80 pixels high.
  for (int y = 0; y <= 480; y += 80) Statement(w, "LINE", {0, y, 640, y, 0});
  // The cell centres are 40 + 80k: 8 columns (40..600) by 6 rows (40..440), giving 48 fills.
  for (int x = 40; x < 640; x += 80)
    for (int y = 40; y < 480; y += 80)
      Statement(w, "PAINT24", {x, y, w.Uniform(0, 255), w.Uniform(0, 255), w.Uniform(0, 255)});
  for (int i = 0; i < 4; ++i) Statement(w, "PAINT", {w.Uniform(0, 640), w.Uniform(0, 480), 1 + i % 6, 7});
  // Rings: a circle, a fill inside it and one outside.
  for (int i = 0; i < 8; ++i) {
    // The radii are 30, 45 … 135. Each fill starts at the shared centre and uses boundary colour
    // 0, the circles' colour.
    Statement(w, "CIRCLE", {320, 240, 30 + 15 * i, 0});
    Statement(w, "PAINT", {320, 240, 1 + i % 6, 0});
  }
  return w.Take();
}

// Each TEXT is one counted line, so the program has exactly `lines` lines. Colours are 0 to 6, and
// texts have 5 to 30 characters.
std::string TextProgram(int lines, std::uint32_t seed) {
  TWriter w(seed);
  while (w.Lines() < lines) TextStatement(w, w.Uniform(0, 560), w.Uniform(10, 480), w.Uniform(0, 6), w.Uniform(5, 30));
  return w.Take();
}

std::string LearnerProgram(std::uint32_t seed) {
  TWriter w(seed);
  // The total includes END, which is written after the loop. The REM, the horizon and the first
  // PAINT take 3 lines.
  const int lines = w.Uniform(20, 200);
  w.Word("REM").Word(w.Text(w.Uniform(3, 12)));
  w.EndLine();
  w.CountLine();
  // A horizon and a fill of the sky above it, as most pictures of a class begin.
  const int horizon = w.Uniform(80, 240);
  Statement(w, "LINE", {0, horizon, 640, horizon, 0});
  Statement(w, "PAINT", {320, 470, w.Uniform(1, 6), 0});
  // `fills` starts at 1 for the first PAINT, so at most four shape fills follow. `texts` caps TEXT
  // at four.
  int fills = 1, texts = 0;
  while (w.Lines() < lines - 1) {
    const int pick = w.Uniform(0, 99);
    // `left` counts the lines still free before END. A shape and its fill need two of them.
    const int left = lines - 1 - w.Lines();
    // When this test fails with `pick` < 8, the pick falls to TEXT, and to LINE once the texts are
    // used up.
    if (pick < 8 && fills < 5 && left >= 2) {
      // A house or a sun: a closed shape and its fill.
      const int x = w.Uniform(20, 560), y = w.Uniform(20, 400), size = w.Uniform(20, 70);
      if (pick < 4) {
        Statement(w, "BOX", {x, y, x + size, y + size, 0});
      } else {
        Statement(w, "CIRCLE", {x, y, size / 2 + 5, 0});
      }
      // A box is filled from its centre, and a circle from its own centre (x, y). For example,
      // pick 2, x=100, y=60 and size=30 give the box 100,60 to 130,90 and the fill from 115,75.
      Statement(w, "PAINT", {x + (pick < 4 ? size / 2 : 0), y + (pick < 4 ? size / 2 : 0), w.Uniform(1, 7), 0});
      ++fills;
    } else if (pick < 14 && texts < 4) {
      TextStatement(w, w.Uniform(0, 560), w.Uniform(20, 470), w.Uniform(0, 7), w.Uniform(2, 10));
      ++texts;
    } else if (pick < 40) {
      Statement(w, "LINE",
                {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(0, 7)});
    } else if (pick < 60) {
      const int x = w.Uniform(0, 560), y = w.Uniform(0, 400);
      Statement(w, "BOX", {x, y, x + w.Uniform(5, 80), y + w.Uniform(5, 80), w.Uniform(0, 7)});
    } else if (pick < 75) {
      Statement(w, "CIRCLE", {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(3, 60), w.Uniform(0, 7)});
    } else if (pick < 88) {
      Statement(w, "ARC",
                {w.Uniform(0, 640), w.Uniform(0, 480), w.Uniform(5, 80), w.Uniform(0, 360), w.Uniform(0, 360),
                 w.Uniform(0, 7)});
    } else {
      w.Word("REM").Word(w.Text(w.Uniform(0, 15)));
      w.EndLine();
      w.CountLine();
    }
  }
  // END is not counted; it is the last line, so with 20 lines drawn the loop stops at 19 counted
  // lines.
  w.Word("END");
  w.EndLine();
  return w.Take();
}

}  // namespace vyr::bench
