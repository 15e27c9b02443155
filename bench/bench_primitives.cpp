// SPDX-License-Identifier: MIT
// Each primitive on the picture, as the run driver calls it.
#include <benchmark/benchmark.h>

#include <random>

#include "lang.h"

namespace {

using vyr::TValues;

// A picture made and cleared, as a run leaves it before its first statement.
vyr::TSurface& ClearedSurface(vyr::TPicture& picture) {
  vyr::TSurface& s = picture.Get();
  vyr::ClearPicture(s);
  return s;
}

void BM_DrawLine(benchmark::State& state) {
  vyr::TPicture picture;
  vyr::TSurface& s = ClearedSurface(picture);
  for (auto _ : state) vyr::DrawLine(s, {0, 0, 640, 480, 1, 0});
  benchmark::DoNotOptimize(s.Data());
}
BENCHMARK(BM_DrawLine);

void BM_DrawBox(benchmark::State& state) {
  vyr::TPicture picture;
  vyr::TSurface& s = ClearedSurface(picture);
  for (auto _ : state) vyr::DrawBox(s, {100, 50, 540, 430, 2, 0});
  benchmark::DoNotOptimize(s.Data());
}
BENCHMARK(BM_DrawBox);

void BM_DrawCircle(benchmark::State& state) {
  vyr::TPicture picture;
  vyr::TSurface& s = ClearedSurface(picture);
  const int radius = static_cast<int>(state.range(0));
  for (auto _ : state) vyr::DrawCircle(s, {320, 240, radius, 3, 0, 0});
  benchmark::DoNotOptimize(s.Data());
}
BENCHMARK(BM_DrawCircle)->Arg(100)->Arg(320);

void BM_DrawArc(benchmark::State& state) {
  vyr::TPicture picture;
  vyr::TSurface& s = ClearedSurface(picture);
  for (auto _ : state) vyr::DrawArc(s, {320, 240, 100, 0, 360, 4});
  benchmark::DoNotOptimize(s.Data());
}
BENCHMARK(BM_DrawArc);

// Every fill covers the whole cleared picture: nothing black stops it, and each one paints
// over the colour of the one before.
void BM_PaintWholePicture(benchmark::State& state) {
  vyr::TPicture picture;
  vyr::TSurface& s = ClearedSurface(picture);
  int fill = 1;
  for (auto _ : state) {
    vyr::PaintArea(s, {320, 240, fill, 0, 0, 0});
    fill = fill % 7 + 1;
  }
  benchmark::DoNotOptimize(s.Data());
  state.SetItemsProcessed(state.iterations() * vyr::kPictureWidth * vyr::kPictureHeight);
}
BENCHMARK(BM_PaintWholePicture)->Unit(benchmark::kMillisecond);

void BM_Paint24WholePicture(benchmark::State& state) {
  vyr::TPicture picture;
  vyr::TSurface& s = ClearedSurface(picture);
  int level = 1;
  for (auto _ : state) {
    vyr::PaintArea24(s, {320, 240, level, 128, 255, 0});
    level = level % 255 + 1;
  }
  benchmark::DoNotOptimize(s.Data());
}
BENCHMARK(BM_Paint24WholePicture)->Unit(benchmark::kMillisecond);

// 200 boxes and circles of random places, sizes and colours, and a fill from the middle that
// stops at black and spreads through the outlines of every other colour. Each fill takes the
// same area, which never holds black.
void BM_PaintOverShapes(benchmark::State& state) {
  vyr::TPicture picture;
  vyr::TSurface& s = ClearedSurface(picture);
  std::mt19937 random(1);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int i = 0; i < 100; ++i) {
    vyr::DrawBox(s, {uniform(0, 640), uniform(0, 480), uniform(0, 640), uniform(0, 480), uniform(0, 7), 0});
    vyr::DrawCircle(s, {uniform(0, 640), uniform(0, 480), uniform(0, 200), uniform(0, 7), 0, 0});
  }
  int x = 320;
  while (s.Pixel(x, 480 - 240) == vyr::Palette[0]) ++x;
  int fill = 1;
  for (auto _ : state) {
    vyr::PaintArea(s, {x, 240, fill, 0, 0, 0});
    fill = fill % 6 + 1;
  }
  benchmark::DoNotOptimize(s.Data());
}
BENCHMARK(BM_PaintOverShapes)->Unit(benchmark::kMillisecond);

// A fill inside a box of 40 pixels a side, as the generated programs have them: the cost
// should be that of its own area, not of the picture.
void BM_PaintSmallBox(benchmark::State& state) {
  vyr::TPicture picture;
  vyr::TSurface& s = ClearedSurface(picture);
  vyr::DrawBox(s, {300, 220, 340, 260, 0, 0});
  int fill = 1;
  for (auto _ : state) {
    vyr::PaintArea(s, {320, 240, fill, 0, 0, 0});
    fill = fill % 7 + 1;
  }
  benchmark::DoNotOptimize(s.Data());
}
BENCHMARK(BM_PaintSmallBox);

// Ten characters whose glyphs were drawn once before.
void BM_DrawText10(benchmark::State& state) {
  vyr::TPicture picture;
  vyr::TSurface& s = ClearedSurface(picture);
  const char* text =
      "ABCDE\x82\xa0\x82\xa2"
      "12\x82\xa4";  // ABCDE あい 12う: ten characters
  vyr::DrawText(s, {10, 400, 0, 0, 0, 0}, text);
  for (auto _ : state) vyr::DrawText(s, {10, 400, 0, 0, 0, 0}, text);
  benchmark::DoNotOptimize(s.Data());
}
BENCHMARK(BM_DrawText10);

void BM_ClearPicture(benchmark::State& state) {
  vyr::TPicture picture;
  vyr::TSurface& s = picture.Get();
  for (auto _ : state) vyr::ClearPicture(s);
  benchmark::DoNotOptimize(s.Data());
}
BENCHMARK(BM_ClearPicture);

}  // namespace

BENCHMARK_MAIN();
