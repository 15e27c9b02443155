// SPDX-License-Identifier: MIT
#include "listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vyr {
namespace {

std::vector<std::string> Lines(const TTextListing& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.Count(); ++i) out.push_back(l.Line(i));
  return out;
}

TEST(TTextListing, SplitsAtEveryKindOfLineBreak) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
    const char* joined;  // Text(): every break becomes "\r\n"
  } cases[] = {
      {"", {}, ""},
      {"\r\n", {""}, "\r\n"},
      {"A", {"A"}, "A"},
      {"A\r\nB\r\n", {"A", "B"}, "A\r\nB\r\n"},
      {"A\nB\rC", {"A", "B", "C"}, "A\r\nB\r\nC"},
      {"A\r\r\nB", {"A", "", "B"}, "A\r\n\r\nB"},
      {"A\n\rB", {"A", "", "B"}, "A\r\n\r\nB"},
      {"\r\n\r\n", {"", ""}, "\r\n\r\n"},
      {"  \r\n\x83\x5c\r\n", {"  ", "\x83\x5c"}, "  \r\n\x83\x5c\r\n"},
  };
  for (const auto& c : cases) {
    const TTextListing l(c.text);
    EXPECT_EQ(Lines(l), c.lines) << '"' << c.text << '"';
    EXPECT_EQ(l.Text(), c.joined) << '"' << c.text << '"';
    EXPECT_FALSE(l.Edited());
  }
}

TEST(TTextListing, FollowsTheLineOperations) {
  TTextListing l("A\r\nB\r\n");
  EXPECT_EQ(l.Count(), 2);
  EXPECT_FALSE(l.Edited());
  l.Replace(1, "B");
  EXPECT_TRUE(l.Edited());
  TTextListing t("A\r\n  ");
  EXPECT_EQ(t.Count(), 2);
  t.Replace(1, "");  // an unterminated last line that becomes empty is no longer a line
  EXPECT_EQ(t.Count(), 1);
  EXPECT_EQ(t.Text(), "A\r\n");
  TTextListing d("A\r\n\r\nB");
  d.Delete(1);
  EXPECT_EQ(d.Text(), "A\r\nB");
  d.Delete(1);
  EXPECT_EQ(d.Text(), "A\r\n");
  EXPECT_EQ(TTextListing("").Count(), 0);
  EXPECT_EQ(TTextListing("\r\n").Count(), 1);
}

TEST(TTextListing, DeletingTheEmptyLinesKeepsTheBreakThatEndsTheText) {
  TTextListing l("\r\nA\r\n\r\nB\r\n\r\n");
  l.DeleteEmptyLines();
  EXPECT_EQ(Lines(l), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(l.Text(), "A\r\nB\r\n");
  EXPECT_TRUE(l.Edited());
  TTextListing none("A\r\nB");
  none.DeleteEmptyLines();
  EXPECT_FALSE(none.Edited()) << "nothing was deleted";
}

// A line index past the listing is a broken promise of the caller: it stops the program
// instead of reading or writing past the lines.
TEST(TextListingDeathTest, ALineIndexOutsideTheListingStopsTheProgram) {
  TTextListing l("A\r\nB\r\n");
  EXPECT_DEATH(l.Line(2), "broken contract");
  EXPECT_DEATH(l.Line(-1), "broken contract");
  EXPECT_DEATH(l.Replace(2, "C"), "broken contract");
  EXPECT_DEATH(l.Delete(2), "broken contract");
}

}  // namespace
}  // namespace vyr
