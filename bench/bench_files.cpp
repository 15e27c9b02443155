// SPDX-License-Identifier: MIT
// Encoding and saving the picture in each format, and reading and writing program files.
#include <benchmark/benchmark.h>

#include <string>

#include "files.h"
#include "lang.h"
#include "scratch_folder.h"
#include "workload.h"

namespace {

// A picture with something of every primitive on it, so that the encoders see real content.
vyr::TPicture& Drawn() {
  // The picture is shared by every benchmark here, and each one calls Drawn() before its timing
  // loop, so the program run is never timed.
  static vyr::TPicture picture;
  // The run happens only on the first call; without this guard each later call would run the
  // program again onto the same picture.
  if (!picture.IsMade()) {
    vyr::TTextListing listing(vyr::bench::MixedProgram(1000));
    vyr::TErrorList errors;
    vyr::TGraphicsState graphics;
    vyr::RunProgram(listing, errors, graphics, picture);
  }
  return picture;
}

// Encode is any encoder taking a surface, and each BENCHMARK below makes one instance of it under
// its own name.
template <auto Encode>
void BM_Encode(benchmark::State& state) {
  const vyr::TSurface& s = Drawn().Get();
  for (auto _ : state) benchmark::DoNotOptimize(Encode(s));
}
BENCHMARK(BM_Encode<vyr::EncodeBmp>)->Name("BM_EncodeBmp")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode<vyr::EncodeJpeg>)->Name("BM_EncodeJpeg")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode<vyr::EncodePng>)->Name("BM_EncodePng")->Unit(benchmark::kMillisecond);

// A save is the encoding plus the safe replacement of the file, flushes included.
void Save(benchmark::State& state, void (*write)(const std::string&, const vyr::TSurface&), const char* name) {
  const vyr::TSurface& s = Drawn().Get();
  const vyr::testing::TScratchFolder folder;
  const std::string path = folder / name;
  // Every iteration writes the same path, so from the second one on each save replaces the file
  // the previous one left.
  for (auto _ : state) write(path, s);
}
void BM_SaveBmp(benchmark::State& state) { Save(state, vyr::WriteBmpFile, "p.bmp"); }
void BM_SaveJpeg(benchmark::State& state) { Save(state, vyr::WriteJpegFile, "p.jpg"); }
void BM_SavePng(benchmark::State& state) { Save(state, vyr::WritePngFile, "p.png"); }
BENCHMARK(BM_SaveBmp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond);

void BM_SaveProgram(benchmark::State& state) {
  // The argument is the line count passed to MixedProgram, so 1000 and 100000 time a small and a
  // large program.
  const std::string text = vyr::bench::MixedProgram(static_cast<int>(state.range(0)));
  const vyr::testing::TScratchFolder folder;
  const std::string path = folder / "p.vyr";
  for (auto _ : state) vyr::WriteProgramFile(path, text);
  // Throughput is counted in bytes of the program text, once per iteration.
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SaveProgram)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadProgram(benchmark::State& state) {
  const std::string text = vyr::bench::MixedProgram(static_cast<int>(state.range(0)));
  const vyr::testing::TScratchFolder folder;
  const std::string path = folder / "p.vyr";
  // The file is written once, before timing, so each iteration times only the read.
  vyr::WriteProgramFile(path, text);
  for (auto _ : state) benchmark::DoNotOptimize(vyr::ReadProgramFile(path));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ReadProgram)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
