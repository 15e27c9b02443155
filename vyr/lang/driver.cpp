// SPDX-License-Identifier: MIT
#include "driver.h"

#include <cstdio>

#include "classifier.h"
#include "codec.h"
#include "messages.h"
#include "parser.h"
#include "primitives.h"

namespace vyr {
namespace {

// The error line: the line number in a field of three, "行：" and the message.
std::string ErrorLine(int lineNumber, std::string_view message) {
  char number[16];
  std::snprintf(number, sizeof number, "%3d", lineNumber);
  std::string line(number);
  line.append(msg::kLineSuffix).append(message);
  return line;
}

void Dispatch(TStatementKind kind, const TParseResult& p, TSurface& s) {
  switch (kind) {
    case skLine: DrawLine(s, p.Values); break;
    case skBox: DrawBox(s, p.Values); break;
    case skCircle: DrawCircle(s, p.Values); break;
    case skArc: DrawArc(s, p.Values); break;
    case skPaint: PaintArea(s, p.Values); break;
    case skPaint24: PaintArea24(s, p.Values); break;
    case skText: DrawText(s, p.Values, p.Text); break;
    case skUnknown:
    case skRem:
    case skEnd: break;
  }
}

}  // namespace

std::string TrimSpaces(std::string_view line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = line.find_last_not_of(' ');
  return std::string(line.substr(first, last - first + 1));
}

std::string UpperLine(std::string_view line) {
  std::string out(line);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharLengthAt(out, i);
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
    i += n;
  }
  return out;
}

void RunProgram(TListingOps& listing, TErrorWindowOps& errors, TGraphicsWindowOps& graphics, TPicture& picture) {
  if (!graphics.IsVisible()) graphics.Show();
  if (listing.Count() == 1 && listing.Line(0).empty()) return;

  listing.DeleteEmptyLines();
  // Both passes write every line back, whether or not it changed.
  int n = listing.Count();
  for (int i = 0; i < n; ++i) listing.Replace(i, TrimSpaces(CutWhole(listing.Line(i))));
  n = listing.Count();
  for (int i = 0; i < n; ++i) listing.Replace(i, UpperLine(CutWhole(listing.Line(i))));

  errors.Clear();
  errors.Hide();
  if (listing.Count() == 0) return;
  const std::string first = listing.Line(0);
  if (first.empty() || ClassifyStatement(first) == skEnd) return;

  TSurface& surface = picture.Get();
  ClearPicture(surface);
  TParseResult result;
  for (int i = 0; i < listing.Count(); ++i) {
    const std::string line = listing.Line(i);
    const TStatementKind kind = ClassifyStatement(line);
    if (kind == skRem) continue;
    if (kind == skEnd) return;
    if (kind == skUnknown) {
      errors.Show();
      errors.Add(ErrorLine(i + 1, msg::kBadStatement));
      return;
    }
    ParseStatement(line, result);
    if (!result.ErrorText.empty()) {
      errors.Show();
      errors.Add(ErrorLine(i + 1, result.ErrorText));
      return;
    }
    Dispatch(kind, result, surface);
  }
}

}  // namespace vyr
