// SPDX-License-Identifier: MIT
#include "parser.h"

#include <gtest/gtest.h>

#include "codec.h"

namespace vyr {
namespace {

// Test lines are written here in UTF-8 and converted to code page 932 before parsing, so the
// full-width digit case reaches the parser as its double-byte code.
std::string U(std::string_view utf8) { return Utf8ToCp932(utf8); }

// The message a line gives (UTF-8), or "" when it is accepted.
std::string Message(std::string_view line) {
  TParseResult r;
  ParseStatement(line, r);
  // A fresh result for each call means the message comes from this line alone; the error text is
  // converted back to UTF-8 to compare with the expectations.
  return Cp932ToUtf8(r.ErrorText);
}

TEST(ParseStatement, Messages) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"LINE 10", "設定値が足りません"},
      {"TEXT 10 20 1", "設定値が足りません"},
      {"ARC 1 2 3 4 5", "設定値が足りません"},
      {"PAINT24 1 2 3 4", "設定値が足りません"},
      {"LINE 10 20 30 40 5 XYZ", ""},
      {"LINE 1 2 3 4 5 6 7 8 9", ""},
      {"CIRCLE 320 240 320 1", ""},
      {"CIRCLE 320 240 321 1", "\"321\"は範囲外の数字です"},
      {"ARC 320 240 100 0 721 2", ""},
      {"ARC 320 240 100 0 722 2", "\"722\"は範囲外の数字です"},
      {"TEXT 0 9 1 A", "\"9\"は範囲外の数字です"},
      {"TEXT 0 10 1 A", ""},
      {"LINE -1 0 0 0 0", "\"-1\"は範囲外の数字です"},
      {"LINE 0 0 0 0 -1", "\"-1\"は範囲外の数字です"},
      {"LINE 2147483648 0 0 0 0", "\"2147483648\"は数字ではありません"},
      {"LINE 2147483647 0 0 0 0", "\"2147483647\"は範囲外の数字です"},
      {"LINE -2147483648 0 0 0 0", "\"-2147483648\"は範囲外の数字です"},
      {"LINE -2147483649 0 0 0 0", "\"-2147483649\"は数字ではありません"},
      {"LINE $FFFFFFFF 0 0 0 0", "\"$FFFFFFFF\"は範囲外の数字です"},
      {"LINE $100000000 0 0 0 0", "\"$100000000\"は数字ではありません"},
      {"LINE $ 0 0 0 0", "\"$\"は数字ではありません"},
      {"LINE X 0 0 0 0", "\"X\"は数字ではありません"},
      {"LINE 0X 0 0 0 0", "\"0X\"は数字ではありません"},
      {"LINE -$5 0 0 0 0", "\"-$5\"は数字ではありません"},
      {"LINE 1.5 0 0 0 0", "\"1.5\"は数字ではありません"},
      {"LINE 700 500 0 0 9", "\"9\"は範囲外の数字です"},
      {"LINE A 0 B 0 0", "\"A\"は数字ではありません"},
      {"LINE 700 0 B 0 0", "\"B\"は数字ではありません"},
      {"CIRCLE 10 A 10 B", "\"A\"は数字ではありません"},
      {"TEXT 10 Y 1 HELLO", "\"Y\"は数字ではありません"},
      {"PAINT 1 2 8 0", "\"8\"は範囲外の数字です"},
      {"PAINT24 1 2 256 0 0", "\"256\"は範囲外の数字です"},
      {"LINE ０ 0 0 0 0", "\"０\"は数字ではありません"},
  };
  for (const auto& c : cases) EXPECT_EQ(Message(U(c.line)), c.message) << c.line;
}

// Leading zeros, a $, X or 0X prefix in either case, and -0 are all accepted. Runs of blanks
// separate values like one blank, and words after the fifth value are ignored.
TEST(ParseStatement, ValuesAndNumberForms) {
  const struct {
    const char* line;
    std::array<std::int32_t, 5> values;
  } cases[] = {
      {"LINE 10 20 30 40 5 XYZ", {10, 20, 30, 40, 5}},
      {"LINE +5 0 7 0 0", {5, 0, 7, 0, 0}},
      {"LINE 007 0 0 0 0", {7, 0, 0, 0, 0}},
      {"LINE $A 0 X10 0 0", {10, 0, 16, 0, 0}},
      {"LINE 0X1F 0 $0000000000FF 0 -0", {31, 0, 255, 0, 0}},
      {"LINE 0000000000000000000000000000640 480 0 0 7", {640, 480, 0, 0, 7}},
      {"BOX 1   2 3 4 5", {1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    TParseResult r;
    ParseStatement(c.line, r);
    ASSERT_EQ(r.ErrorText, "") << c.line;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(r.Values[k], c.values[k]) << c.line << " slot " << k;
  }
}

TEST(ConvertNumber, AcceptsExactlyTheLanguageSyntax) {
  EXPECT_EQ(ConvertNumber("$ff"), 255);
  EXPECT_EQ(ConvertNumber("x1f"), 31);
  EXPECT_EQ(ConvertNumber("0x1F"), 31);
  // Hex values keep their 32-bit pattern, so $80000000 reads as INT32_MIN. Leading zeros do not
  // count against the width, so $00000000FFFFFFFF is -1.
  EXPECT_EQ(ConvertNumber("$80000000"), INT32_MIN);
  EXPECT_EQ(ConvertNumber("$00000000FFFFFFFF"), -1);
  // A sign may not be doubled or put before a hex prefix, and blanks are not trimmed. The empty
  // string and a lone sign are not numbers.
  for (const char* bad : {"", "+", "-", "--1", "+-1", "1e3", " 1", "1 ", "$G", "$-1", "0X-1", "1X", "12a", "+$1"})
    EXPECT_EQ(ConvertNumber(bad), std::nullopt) << '"' << bad << '"';
}

TEST(ParseStatement, FailingSlotsKeepTheirOldValues) {
  TParseResult r;
  r.Values = {91, 92, 93, 94, 95, 96};
  ParseStatement("LINE 700 20 30 500 5", r);
  EXPECT_EQ(Cp932ToUtf8(r.ErrorText), "\"500\"は範囲外の数字です");
  // 700 and 500 fail the range check, so slots 0 and 3 keep 91 and 94 while the passing slots are
  // written. Slot 5 lies past the five values of LINE and keeps 96.
  EXPECT_EQ(r.Values, (std::array<std::int32_t, 6>{91, 20, 30, 94, 5, 96}));
  ParseStatement("LINE 1 2 B 4 5", r);  // no range check runs after a conversion failure
  EXPECT_EQ(r.Values, (std::array<std::int32_t, 6>{91, 20, 30, 94, 5, 96}));
  // Too few values writes no slot.
  ParseStatement("LINE 1 2", r);
  EXPECT_EQ(r.Values[0], 91);
  ParseStatement("LINE 1 2 3 4 5", r);
  EXPECT_EQ(r.ErrorText, "");  // emptied at every call
}

TEST(ParseStatement, TextTakesUpToThreeWordsWithSingleBlanks) {
  TParseResult r;
  ParseStatement("TEXT 10 20 1 HELLO   WORLD", r);
  // Runs of blanks between the words collapse to one.
  EXPECT_EQ(r.Text, "HELLO WORLD");
  ParseStatement("TEXT 10 20 1 A B C D", r);
  EXPECT_EQ(r.Text, "A B C");
  r.Text = "old";
  ParseStatement("LINE 1 2 3 4 5", r);
  // A statement other than TEXT leaves Text as it was.
  EXPECT_EQ(r.Text, "old");
  ParseStatement("TEXT 10 Y 1 HELLO", r);  // the text is set before the numbers are converted
  EXPECT_EQ(r.Text, "HELLO");
  // Double-byte words are kept whole.
  const std::string kanji = U("TEXT 10 20 1 日本 語");
  ParseStatement(kanji, r);
  EXPECT_EQ(Cp932ToUtf8(r.Text), "日本 語");
}

TEST(ParseStatement, LongMessagesAreCutWithoutSplittingACharacter) {
  const std::string word(240, 'A');
  TParseResult r;
  ParseStatement("LINE " + word + " 0 0 0 0", r);
  // ErrorText never grows past 255 bytes.
  EXPECT_LE(r.ErrorText.size(), 255u);
  EXPECT_EQ(r.ErrorText.substr(0, 242), "\"" + word + "\"");
  // 242 bytes of word and quotes leave 13 bytes: six whole characters of the message.
  EXPECT_EQ(r.ErrorText.size(), 254u);
  // Each character of the rest takes two bytes, so a seventh would make 256 bytes; it is dropped
  // whole rather than split.
  EXPECT_EQ(Cp932ToUtf8(r.ErrorText.substr(242)), "は数字ではあ");

  const std::string full = "LINE 1 2 3 4 5 " + std::string(240, 'Z');
  // A line of exactly 255 bytes is accepted; the 240 letters after the fifth value are ignored.
  ASSERT_EQ(full.size(), 255u);
  ParseStatement(full, r);
  EXPECT_EQ(r.ErrorText, "");
}

}  // namespace
}  // namespace vyr
