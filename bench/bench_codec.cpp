// SPDX-License-Identifier: MIT
// Code page 932: the first conversion of a fresh process, which pays for whatever the codec
// sets up before it answers, and conversions once it has.
//
// A fresh process is this program started again with --first NAME: it sets up the heap as
// any conversion needs it, times its first conversion NAME and prints the wall and processor
// time, so that an iteration's time is that of the conversion alone, without the start of
// the process.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "codec.h"

extern char** environ;

namespace {

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A line of TEXT as a program holds it: kanji from many rows of the code page, kana, ASCII.
const std::string kTextLine =
    "\x93\xfa\x96\x7b\x8c\xea \x82\xa9\x82\xc8 ABC \x8a\x77\x90\xb6\x82\xcc\x8d\xec\x95\x69 "
    "\x89\xe6\x96\xca\x82\xc9\x8e\x9a\x82\xf0\x8f\x91\x82\xad";  // 日本語 かな ABC 学生の作品 画面に字を書く
const std::string kUtf8Line = "日本語 かな ABC 学生の作品 画面に字を書く";

// The first conversions, by name. "nothing" copies the line and converts nothing: the floor
// that the timing itself and the first touch of the copy cost.
const std::map<std::string, std::function<std::size_t()>>& Conversions() {
  static const std::map<std::string, std::function<std::size_t()>> conversions = {
      {"nothing", [] { return std::string(kTextLine).size(); }},
      {"decode-line", [] { return vyr::Cp932ToUtf8(kTextLine).size(); }},
      // TEXT's first character, as the renderer decodes it.
      {"decode-character",
       [] {
         std::size_t pos = 0;
         return static_cast<std::size_t>(vyr::DecodeCp932Char(kTextLine, pos));
       }},
      // A save of what the editor shows.
      {"encode-line", [] { return vyr::Utf8ToCp932(kUtf8Line).size(); }},
  };
  return conversions;
}

// The child's side: one first conversion, its times on standard output.
int RunFirst(const std::string& name) {
  const auto it = Conversions().find(name);
  if (it == Conversions().end()) return 2;
  // The heap as a conversion finds it in a program that has run a while.
  std::string warm(4096, 'x');
  benchmark::DoNotOptimize(warm.data());
  const double wall0 = Seconds(CLOCK_MONOTONIC);
  const double cpu0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
  const std::size_t result = it->second();
  const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
  const double wall = Seconds(CLOCK_MONOTONIC) - wall0;
  benchmark::DoNotOptimize(result);
  std::printf("%.9f %.9f\n", wall, cpu);
  return 0;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string selfPath;
// As many fresh processes as give a steady figure; the time each takes to start is not the
// iteration's, so that the library would otherwise start far more of them.
constexpr int kFreshProcesses = 40;

// The parent's side: a fresh process for each iteration.
void FirstInAFreshProcess(benchmark::State& state, const std::string& name) {
  std::vector<double> walls;
  std::vector<double> processors;
  for (auto _ : state) {
    int fds[2];
    if (pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string first = "--first";
    std::string what = name;
    char* argv[] = {selfPath.data(), first.data(), what.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, selfPath.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char text[64] = {};
    std::size_t got = 0;
    for (ssize_t n; spawned == 0 && got < sizeof text - 1 && (n = read(fds[0], text + got, sizeof text - 1 - got)) > 0;)
      got += static_cast<std::size_t>(n);
    close(fds[0]);
    int status = 0;
    if (spawned == 0) waitpid(child, &status, 0);
    double wall = 0;
    double cpu = 0;
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(text, "%lf %lf", &wall, &cpu) != 2) {
      state.SkipWithError("the fresh process did not report its times");
      return;
    }
    state.SetIterationTime(wall);
    walls.push_back(wall);
    processors.push_back(cpu);
  }
  // The medians beside the library's means: a process that the machine's other work holds up
  // now and then would move the mean far more than the median.
  state.counters["wall_median_us"] = Median(walls) * 1e6;
  state.counters["cpu_median_us"] = Median(processors) * 1e6;
}

void BM_FirstNothing(benchmark::State& state) { FirstInAFreshProcess(state, "nothing"); }
BENCHMARK(BM_FirstNothing)->UseManualTime()->Iterations(kFreshProcesses)->Unit(benchmark::kMicrosecond);

void BM_FirstDecodeOfALine(benchmark::State& state) { FirstInAFreshProcess(state, "decode-line"); }
BENCHMARK(BM_FirstDecodeOfALine)->UseManualTime()->Iterations(kFreshProcesses)->Unit(benchmark::kMicrosecond);

void BM_FirstDecodeOfACharacter(benchmark::State& state) { FirstInAFreshProcess(state, "decode-character"); }
BENCHMARK(BM_FirstDecodeOfACharacter)->UseManualTime()->Iterations(kFreshProcesses)->Unit(benchmark::kMicrosecond);

void BM_FirstEncodeOfALine(benchmark::State& state) { FirstInAFreshProcess(state, "encode-line"); }
BENCHMARK(BM_FirstEncodeOfALine)->UseManualTime()->Iterations(kFreshProcesses)->Unit(benchmark::kMicrosecond);

// Once the codec is set up: a long listing each way, every double code once.
std::string EveryCode() {
  std::string bytes;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (!vyr::IsLeadByte(static_cast<unsigned char>(lead))) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (!vyr::IsTrailByte(static_cast<unsigned char>(trail))) continue;
      bytes.push_back(static_cast<char>(lead));
      bytes.push_back(static_cast<char>(trail));
    }
  }
  return bytes;
}

void BM_DecodeEveryCode(benchmark::State& state) {
  const std::string bytes = EveryCode();
  for (auto _ : state) benchmark::DoNotOptimize(vyr::Cp932ToMarkedUtf8(bytes));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeEveryCode)->Unit(benchmark::kMicrosecond);

void BM_EncodeEveryCode(benchmark::State& state) {
  const std::string utf8 = vyr::Cp932ToMarkedUtf8(EveryCode());
  for (auto _ : state) benchmark::DoNotOptimize(vyr::Utf8ToCp932(utf8));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(utf8.size()));
}
BENCHMARK(BM_EncodeEveryCode)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--first") == 0) return RunFirst(argv[2]);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  selfPath = n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string(argv[0]);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
