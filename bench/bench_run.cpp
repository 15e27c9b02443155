// SPDX-License-Identifier: MIT
// Whole runs of generated programs, from the program text to the drawn picture, and the
// listing operations they go through.
#include <benchmark/benchmark.h>

#include <time.h>

#include <string>
#include <vector>

#include "lang.h"
#include "workload.h"

namespace {

void RunText(benchmark::State& state, const std::string& text) {
  vyr::TErrorList errors;
  vyr::TGraphicsState graphics;
  vyr::TPicture picture;
  for (auto _ : state) {
    vyr::TTextListing listing(text);
    vyr::RunProgram(listing, errors, graphics, picture);
    benchmark::DoNotOptimize(picture.Get().Data());
  }
  if (errors.visible) state.SkipWithError("the program reported an error");
  state.SetItemsProcessed(state.iterations() * vyr::TTextListing(text).Count());
}

void BM_RunMixed(benchmark::State& state) {
  RunText(state, vyr::bench::MixedProgram(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RunMixed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// One statement in ten a fill from a random point: most fills spread over much of the picture.
void BM_RunSpreadingFills(benchmark::State& state) {
  RunText(state, vyr::bench::SpreadingFillProgram(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RunSpreadingFills)->Arg(1000)->Unit(benchmark::kMillisecond);

// The same program statement by statement, as the driver runs it, timing its fills alone:
// the processor time of the run that goes to PAINT and PAINT24 (the thread's own, so that
// other work on the machine does not count).
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_FillsOfSpreadingFills(benchmark::State& state) {
  struct TStatement {
    vyr::TStatementKind kind;
    vyr::TParseResult parsed;
  };
  std::vector<TStatement> statements;
  vyr::TTextListing listing(vyr::bench::SpreadingFillProgram(static_cast<int>(state.range(0))));
  for (int i = 0; i < listing.Count(); ++i) {
    const std::string line = listing.Line(i);
    TStatement st{vyr::ClassifyStatement(line), {}};
    if (st.kind == vyr::skRem) continue;
    vyr::ParseStatement(line, st.parsed);
    if (!st.parsed.ErrorText.empty()) state.SkipWithError("the program has an error");
    statements.push_back(std::move(st));
  }
  vyr::TPicture picture;
  vyr::TSurface& s = picture.Get();
  for (auto _ : state) {
    vyr::ClearPicture(s);
    double filling = 0;
    for (const TStatement& st : statements) {
      const vyr::TValues& v = st.parsed.Values;
      switch (st.kind) {
        case vyr::skLine: vyr::DrawLine(s, v); break;
        case vyr::skBox: vyr::DrawBox(s, v); break;
        case vyr::skCircle: vyr::DrawCircle(s, v); break;
        case vyr::skArc: vyr::DrawArc(s, v); break;
        case vyr::skText: vyr::DrawText(s, v, st.parsed.Text); break;
        case vyr::skPaint:
        case vyr::skPaint24: {
          const double start = ThreadSeconds();
          if (st.kind == vyr::skPaint)
            vyr::PaintArea(s, v);
          else
            vyr::PaintArea24(s, v);
          filling += ThreadSeconds() - start;
          break;
        }
        default: break;
      }
    }
    benchmark::DoNotOptimize(s.Data());
    state.SetIterationTime(filling);
  }
}
BENCHMARK(BM_FillsOfSpreadingFills)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RunFills(benchmark::State& state) { RunText(state, vyr::bench::FillProgram()); }
BENCHMARK(BM_RunFills)->Unit(benchmark::kMillisecond);

void BM_RunTexts(benchmark::State& state) { RunText(state, vyr::bench::TextProgram(1000)); }
BENCHMARK(BM_RunTexts)->Unit(benchmark::kMillisecond);

// Normalising alone: a program whose first line ends the run before anything is drawn, with
// every other line empty, blank or in small letters.
void BM_NormaliseOnly(benchmark::State& state) {
  std::string text = "end\r\n";
  for (int i = 0; i < 100000; ++i) text += i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "   \r\n" : "  line 1 2 3 4 5  \r\n";
  RunText(state, text);
}
BENCHMARK(BM_NormaliseOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
