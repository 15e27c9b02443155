// Whole runs of generated programs, from the program text to the drawn picture, and the
// listing operations they go through.
#include <benchmark/benchmark.h>

#include <string>

#include "lang.h"
#include "workload.h"

namespace {

void RunText(benchmark::State& state, const std::string& text) {
  vyr::ErrorList errors;
  vyr::GraphicsState graphics;
  vyr::Picture picture;
  for (auto _ : state) {
    vyr::TextListing listing(text);
    vyr::RunProgram(listing, errors, graphics, picture);
    benchmark::DoNotOptimize(picture.Get().Data());
  }
  if (errors.visible) state.SkipWithError("the program reported an error");
  state.SetItemsProcessed(state.iterations() * vyr::TextListing(text).Count());
}

void BM_RunMixed(benchmark::State& state) { RunText(state, vyr::bench::MixedProgram(static_cast<int>(state.range(0)))); }
BENCHMARK(BM_RunMixed)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
