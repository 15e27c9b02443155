// SPDX-License-Identifier: MIT
// Reads the measured pixel files: one case a line, "<head>: C,R C,R ...".
#pragma once

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vyr::testing {

struct TGdiCase {
  std::string head;  // what comes before the colon
  std::set<std::pair<int, int>> pixels;
};

inline std::vector<TGdiCase> ReadGdiCases(const std::string& name) {
  std::vector<TGdiCase> cases;
  const std::string path = std::string(VYR_GDI_DIR) + "/" + name;
  std::ifstream in(path);
  // A missing data file must fail the test that reads it, not pass it with no cases.
  if (!in) throw std::runtime_error("cannot open the measured pixel file " + path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto colon = line.find(':');
    TGdiCase c;
    c.head = line.substr(0, colon);
    std::istringstream px(line.substr(colon + 1));
    std::string p;
    while (px >> p) {
      const auto comma = p.find(',');
      c.pixels.emplace(std::stoi(p.substr(0, comma)), std::stoi(p.substr(comma + 1)));
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

}  // namespace vyr::testing
