// SPDX-License-Identifier: MIT
// The class mode against a model answer: the comparison, the diff picture and the encodings
// its PNG could take, on pictures of the kind a class draws.
#include <benchmark/benchmark.h>

#include "card_picture.h"
#include "files.h"
#include "lang.h"
#include "picture_diff.h"
#include "workload.h"

namespace {

vyr::TSurface Drawn(std::uint32_t seed) {
  vyr::TTextListing listing(vyr::bench::LearnerProgram(seed));
  vyr::TErrorList errors;
  vyr::TGraphicsState graphics;
  vyr::TPicture picture;
  vyr::RunProgram(listing, errors, graphics, picture);
  return picture.Get();
}

// Two learners' pictures: the diff of unlike pictures has every kind of pixel on it.
const vyr::TSurface& Learner() {
  static const vyr::TSurface s = Drawn(7);
  return s;
}
const vyr::TSurface& Model() {
  static const vyr::TSurface s = Drawn(8);
  return s;
}
const vyr::TSurface& Diff() {
  static const vyr::TSurface s = vyr::render::DiffPicture(Learner(), Model());
  return s;
}

void BM_DifferingPixels(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vyr::render::DifferingPixels(Learner(), Model()));
}
BENCHMARK(BM_DifferingPixels)->Unit(benchmark::kMillisecond);

void BM_DiffPicture(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vyr::render::DiffPicture(Learner(), Model()));
}
BENCHMARK(BM_DiffPicture)->Unit(benchmark::kMillisecond);

// The encodings the diff picture could take, with the bytes each gives.
template <auto Encode>
void BM_EncodeDiff(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = Encode(Diff()).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeDiff<vyr::EncodePng>)->Name("BM_EncodeDiff/rgb")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeDiff<vyr::EncodeCompactPng>)->Name("BM_EncodeDiff/palette")->Unit(benchmark::kMillisecond);

void BM_EncodeDiffCard(benchmark::State& state) {
  const vyr::TSurface card = vyr::render::CardPicture(Diff());
  std::size_t bytes = 0;
  for (auto _ : state) bytes = (state.range(0) != 0 ? vyr::EncodeCompactPng(card) : vyr::EncodePng(card)).size();
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeDiffCard)->ArgName("palette")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
