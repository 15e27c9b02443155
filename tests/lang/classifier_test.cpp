// SPDX-License-Identifier: MIT
#include "classifier.h"

#include <gtest/gtest.h>

namespace vyr {
namespace {

// A keyword counts only in upper case at the very start of the line with one space after it; REM
// and END also match alone and as the start of a longer word, while LINE, TEXT and the rest need
// the space.
TEST(ClassifyStatement, KeywordTable) {
  const struct {
    const char* line;
    TStatementKind kind;
  } cases[] = {
      {"", skUnknown},
      {"LINE", skUnknown},
      {"TEXT", skUnknown},
      {"PAINT24", skUnknown},
      {"LINE 10 10 20 20 1", skLine},
      {"LINE  10", skLine},
      {"BOX 1", skBox},
      {"CIRCLE 1", skCircle},
      {"ARC 1", skArc},
      {"PAINT 1", skPaint},
      {"PAINT 24", skPaint},
      {"PAINT24 1", skPaint24},
      {"TEXT 10 20 1 A", skText},
      {"REM", skRem},
      {"REMARK", skRem},
      {"END", skEnd},
      {"ENDING", skEnd},
      {"END 5", skEnd},
      {"line 10 10 20 20 1", skUnknown},
      {" LINE 1", skUnknown},
      {"\tLINE 1", skUnknown},
      {"LINE\t1", skUnknown},
      {"LINES 1", skUnknown},
      {"\x82\x6b\x82\x68\x82\x6d\x82\x64 1", skUnknown},  // full-width LINE
      {"RE", skUnknown},
      {"EN", skUnknown},
  };
  // The line is quoted in the message so that empty lines and leading blanks show in a failure.
  for (const auto& c : cases) EXPECT_EQ(ClassifyStatement(c.line), c.kind) << '"' << c.line << '"';
}

}  // namespace
}  // namespace vyr
