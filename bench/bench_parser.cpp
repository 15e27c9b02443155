// SPDX-License-Identifier: MIT
// Classifying and parsing, per line, as the run driver does for every line it reaches.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "lang.h"
#include "workload.h"

namespace {

std::vector<std::string> Lines(const std::string& text) {
  const vyr::TTextListing listing(text);
  std::vector<std::string> lines;
  for (int i = 0; i < listing.Count(); ++i) lines.push_back(listing.Line(i));
  return lines;
}

void ClassifyAndParse(benchmark::State& state, const std::vector<std::string>& lines) {
  vyr::TParseResult result;
  for (auto _ : state) {
    for (const std::string& line : lines) {
      const vyr::TStatementKind kind = vyr::ClassifyStatement(line);
      if (kind != vyr::skUnknown && kind != vyr::skRem && kind != vyr::skEnd) vyr::ParseStatement(line, result);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

// The statements of the mixed program, in its proportions.
void BM_ClassifyParseMixed(benchmark::State& state) { ClassifyAndParse(state, Lines(vyr::bench::MixedProgram(10000))); }
BENCHMARK(BM_ClassifyParseMixed);

// Lines that fail: a misspelt keyword, too few values, a word that is no number, a value out of range.
void BM_ClassifyParseFaulty(benchmark::State& state) {
  ClassifyAndParse(state,
                   {"LINES 1 2 3 4 5", "LINE 10", "CIRCLE 10 A 10 B", "LINE 700 500 0 0 9", "ARC 1 2 3 4 722 1"});
}
BENCHMARK(BM_ClassifyParseFaulty);

void BM_ClassifyOnly(benchmark::State& state) {
  const auto lines = Lines(vyr::bench::MixedProgram(10000));
  for (auto _ : state)
    for (const std::string& line : lines) benchmark::DoNotOptimize(vyr::ClassifyStatement(line));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}
BENCHMARK(BM_ClassifyOnly);

}  // namespace

BENCHMARK_MAIN();
