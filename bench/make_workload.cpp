// Writes one generated program for the peer comparison:
//   make_workload mixed LINES FILE | spread LINES FILE | fill FILE | text LINES FILE
// "spread" is the mixed program whose fills start from random points and spread far.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "workload.h"

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  std::string program;
  const char* out = nullptr;
  if ((kind == "mixed" || kind == "spread" || kind == "text") && argc == 4) {
    const int lines = std::atoi(argv[2]);
    program = kind == "mixed"    ? vyr::bench::MixedProgram(lines)
              : kind == "spread" ? vyr::bench::SpreadingFillProgram(lines)
                                 : vyr::bench::TextProgram(lines);
    out = argv[3];
  } else if (kind == "fill" && argc == 3) {
    program = vyr::bench::FillProgram();
    out = argv[2];
  } else {
    std::fprintf(stderr, "usage: make_workload mixed LINES FILE | spread LINES FILE | fill FILE | text LINES FILE\n");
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
