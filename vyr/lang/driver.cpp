// SPDX-License-Identifier: MIT
#include "driver.h"

#include <cstdio>

#include "classifier.h"
#include "codec.h"
#include "contract.h"
#include "messages.h"
#include "primitives.h"

namespace vyr {
namespace {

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

// Walks by character length so that a trail byte of a double-byte code that happens to lie in a-z
// is never changed; only a one-byte character is raised.
std::string UpperLine(std::string_view line) {
  std::string out(line);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t n = CharLengthAt(out, i);
    if (n == 1 && out[i] >= 'a' && out[i] <= 'z') out[i] = static_cast<char>(out[i] - 32);
    i += n;
  }
  return out;
}

std::string ErrorLine(const TRunResult& result) {
  char number[16];
  std::snprintf(number, sizeof number, "%3d", result.line);
  std::string line(number);
  line.append(msg::kLineSuffix).append(result.message);
  return line;
}

TRunWalk::TRunWalk(TListingOps& listing, TErrorWindowOps& errors, TGraphicsWindowOps& graphics, TPicture& picture)
    : listing_(listing), errors_(errors) {
  if (!graphics.IsVisible()) graphics.Show();
  // This check comes before empty lines are deleted, so a listing of one empty line ends here,
  // before the error window is cleared or hidden.
  if (listing.Count() == 1 && listing.Line(0).empty()) {
    Finish(reEmptyLine);
    return;
  }

  listing.DeleteEmptyLines();
  // Both passes write every line back, whether or not it changed.
  int n = listing.Count();
  for (int i = 0; i < n; ++i) listing.Replace(i, TrimSpaces(CutWhole(listing.Line(i))));
  n = listing.Count();
  for (int i = 0; i < n; ++i) listing.Replace(i, UpperLine(CutWhole(listing.Line(i))));

  errors.Clear();
  errors.Hide();
  // DeleteEmptyLines can leave no line at all, so Line(0) is read only when a line exists.
  const std::string first = listing.Count() == 0 ? std::string() : listing.Line(0);
  if (first.empty()) {
    Finish(reNothingToRun);
  } else if (ClassifyStatement(first) == skEnd) {
    Finish(reEndFirst);
  } else {
    // The picture is cleared only when a line will run, so the first three ends leave it as it
    // was.
    surface_ = &picture.Get();
    ClearPicture(*surface_);
  }
}

void TRunWalk::Fail(TRunEnd end, int line, std::string_view message) {
  // The result is filled in before ErrorLine reads it to build the error window's line.
  result_.line = line;
  result_.message = message;
  Finish(end);
  errors_.Show();
  errors_.Add(ErrorLine(result_));
}

TRunStep TRunWalk::Step() {
  VYR_ASSERT(!finished_);
  TRunStep step;
  // next_ is raised first, so the step's line counts from 1 and the listing index is one less.
  step.line = ++next_;
  const std::string line = listing_.Line(step.line - 1);
  step.kind = ClassifyStatement(line);
  switch (step.kind) {
    case skRem: break;
    // Returns before the last-line check, so an END on the last line still ends as reEndStatement;
    // unknown and failing lines likewise keep their own end.
    case skEnd: Finish(reEndStatement); return step;
    case skUnknown: Fail(reUnknownStatement, step.line, msg::kBadStatement); return step;
    default:
      ParseStatement(line, parsed_);
      if (!parsed_.ErrorText.empty()) {
        Fail(reBadArguments, step.line, parsed_.ErrorText);
        return step;
      }
      Dispatch(step.kind, parsed_, *surface_);
      // Values are copied only after drawing, so a failing line's step keeps them all zero.
      step.values = parsed_.Values;
      if (step.kind == skText) step.text = parsed_.Text;
  }
  if (next_ >= listing_.Count()) Finish(reLastLine);
  return step;
}

TRunResult RunProgram(TListingOps& listing, TErrorWindowOps& errors, TGraphicsWindowOps& graphics, TPicture& picture) {
  TRunWalk walk(listing, errors, graphics, picture);
  while (!walk.Finished()) walk.Step();
  return walk.Result();
}

}  // namespace vyr
