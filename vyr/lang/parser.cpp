// SPDX-License-Identifier: MIT
#include "parser.h"

#include <cstdint>

#include "classifier.h"
#include "codec.h"
#include "keywords.h"
#include "messages.h"

namespace vyr {
namespace {

// The keyword and the most arguments; TEXT's words after its arguments are its text.
constexpr int kMaxWords = 1 + kMaxArgCount;

// Every statement's keyword, arguments and (for TEXT) first text word are among the words taken.
constexpr bool EveryStatementFits() {
  for (const TKeyword& k : kKeywords)
    if (1 + k.argCount + (k.kind == skText ? 1 : 0) > kMaxWords) return false;
  return true;
}
static_assert(EveryStatementFits());

// Splits at runs of blanks, taking at most kMaxWords words; the rest of the line is never looked at.
std::array<std::string_view, kMaxWords> SplitWords(std::string_view line) {
  std::array<std::string_view, kMaxWords> words{};
  int w = 0;
  std::size_t pos = 0;
  while (pos < line.size() && w < kMaxWords) {
    std::size_t start = pos;
    while (pos < line.size() && line[pos] != ' ') ++pos;
    words[w++] = line.substr(start, pos - start);
    while (pos < line.size() && line[pos] == ' ') ++pos;
  }
  return words;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::int32_t> ConvertHex(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  int significant = 0;
  for (char c : digits) {
    int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    if (significant > 0 || d != 0) ++significant;
    if (significant > 8) return std::nullopt;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> ConvertDecimal(std::string_view word) {
  bool negative = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (word.empty()) return std::nullopt;
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::string Quoted(std::string_view word, std::string_view message) {
  std::string text;
  text.reserve(word.size() + message.size() + 2);
  text.append("\"").append(word).append("\"").append(message);
  return std::string(CutWhole(text));
}

}  // namespace

std::optional<std::int32_t> ConvertNumber(std::string_view word) {
  if (word.starts_with('$')) return ConvertHex(word.substr(1));
  if (word.starts_with('X') || word.starts_with('x')) return ConvertHex(word.substr(1));
  if (word.size() >= 2 && word[0] == '0' && (word[1] == 'X' || word[1] == 'x')) return ConvertHex(word.substr(2));
  return ConvertDecimal(word);
}

void ParseStatement(std::string_view line, TParseResult& result) {
  result.ErrorText.clear();
  // The statement is the one the classifier finds, so both read the keyword table the same way.
  const TKeyword* keyword = KeywordOf(ClassifyStatement(line));
  if (keyword == nullptr || keyword->argCount == 0) return;  // only drawing statements are parsed
  const auto words = SplitWords(line);
  const bool isText = keyword->kind == skText;
  const int n = keyword->argCount;
  // The text begins at the word after the arguments.
  const int textWord = n + 1;
  const int wordsNeeded = textWord + (isText ? 1 : 0);

  if (words[wordsNeeded - 1].empty()) {
    result.ErrorText = msg::kTooFewValues;
    return;
  }
  if (isText) {
    std::string text(words[textWord]);
    for (int w = textWord + 1; w < kMaxWords && !words[w].empty(); ++w) text.append(" ").append(words[w]);
    result.Text = std::string(CutWhole(text));
  }
  TValues scratch{};
  for (int k = 0; k < n; ++k) {
    auto value = ConvertNumber(words[k + 1]);
    if (!value) {
      result.ErrorText = Quoted(words[k + 1], msg::kNotANumber);
      return;
    }
    scratch[k] = *value;
  }
  // Every argument is checked; when several are out of range, the last one is named.
  for (int k = 0; k < n; ++k) {
    const TRange& r = keyword->ranges[k];
    if (scratch[k] >= r.min && scratch[k] <= r.max)
      result.Values[k] = scratch[k];
    else
      result.ErrorText = Quoted(words[k + 1], msg::kOutOfRange);
  }
}

}  // namespace vyr
