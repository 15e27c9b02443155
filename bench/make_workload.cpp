// SPDX-License-Identifier: MIT
// Writes one generated program for the peer comparison, or a class of them:
//   make_workload mixed LINES FILE | spread LINES FILE | runmix LINES FILE | fill FILE
//                 | text LINES FILE | class PROGRAMS FOLDER
// "spread" is the mixed program whose fills start from random points and spread far;
// "runmix" the single run's mix of bench/run_cost, without remarks.
// A class is PROGRAMS learner programs, FOLDER/learner0001/drawing.vyr and on.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "workload.h"

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  if (kind == "class" && argc == 4) {
    const int programs = std::atoi(argv[2]);
    for (int k = 1; k <= programs; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "learner%04d", k);
      const std::filesystem::path folder = std::filesystem::path(argv[3]) / name;
      std::filesystem::create_directories(folder);
      const std::string program = vyr::bench::LearnerProgram(static_cast<std::uint32_t>(k));
      std::ofstream file(folder / "drawing.vyr", std::ios::binary);
      file.write(program.data(), static_cast<std::streamsize>(program.size()));
      if (!file.flush()) {
        std::fprintf(stderr, "make_workload: cannot write in %s\n", folder.c_str());
        return 1;
      }
    }
    return 0;
  }
  std::string program;
  const char* out = nullptr;
  if ((kind == "mixed" || kind == "spread" || kind == "runmix" || kind == "text") && argc == 4) {
    const int lines = std::atoi(argv[2]);
    program = kind == "mixed"    ? vyr::bench::MixedProgram(lines)
              : kind == "spread" ? vyr::bench::SpreadingFillProgram(lines)
              : kind == "runmix" ? vyr::bench::RunMixProgram(lines)
                                 : vyr::bench::TextProgram(lines);
    out = argv[3];
  } else if (kind == "fill" && argc == 3) {
    program = vyr::bench::FillProgram();
    out = argv[2];
  } else {
    std::fprintf(stderr,
                 "usage: make_workload mixed LINES FILE | spread LINES FILE | runmix LINES FILE | fill FILE"
                 " | text LINES FILE | class PROGRAMS FOLDER\n");
    return 2;
  }
  std::ofstream file(out, std::ios::binary);
  file.write(program.data(), static_cast<std::streamsize>(program.size()));
  if (!file.flush()) {
    std::fprintf(stderr, "make_workload: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
