// SPDX-License-Identifier: MIT
// A class page made straight from the page's own parts, for the browser tests of the page and
// for the picture of it in docs/: every program given is run, its picture and its card's
// reduced picture saved as PNG files beside the page, and a card made for it with both linked.
// With a model, each program that ran is compared with it pixel by pixel, its diff picture
// saved beside its picture, and the programs with the same picture or the same listing (its
// REM lines left out) put in groups, as the page is meant to show them.
//
//   class_page_sample [--model MODEL] [--tolerance N] [--one-per-page] OUTDIR PROGRAM...
//                     (OUTDIR must exist; pictures are named after the programs' file names)
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card_picture.h"
#include "class_page.h"
#include "files.h"
#include "lang.h"
#include "scratch_folder.h"

namespace {

using namespace vyr;
using namespace vyr::render;

struct TRun {
  TTextListing listing;
  TPicture picture;
  TRunResult result;
  explicit TRun(const std::string& path) : listing(ReadProgramFile(path)) {
    TErrorList errors;
    TGraphicsState graphics;
    result = RunProgram(listing, errors, graphics, picture);
  }
  std::vector<std::string> Lines() const {
    const std::vector<std::string>& pieces = listing.Pieces();
    return {pieces.begin(), pieces.begin() + listing.Count()};
  }
  // The listing without its REM lines, for the groups.
  std::string Kept() const {
    std::string kept;
    for (const std::string& line : Lines()) {
      if (line.rfind("REM", 0) != 0) kept.append(line).push_back('\n');
    }
    return kept;
  }
};

bool Blank(const TSurface& s) {
  for (int row = 0; row < s.Height(); ++row) {
    for (int col = 0; col < s.Width(); ++col) {
      if (s.Pixel(col, row) != kDiffWhite) return false;
    }
  }
  return true;
}

std::string Bytes(const TSurface& s) {
  return {reinterpret_cast<const char*>(s.Data()), s.Stride() * static_cast<std::size_t>(s.Height())};
}

// Numbers the groups of two or more among the keys, in the order of their first member.
std::vector<int> Groups(const std::vector<std::optional<std::string>>& keys) {
  std::map<std::string, int> seen;
  for (const auto& key : keys) {
    if (key) ++seen[*key];
  }
  std::map<std::string, int> numbers;
  std::vector<int> groups;
  for (const auto& key : keys) {
    if (!key || seen[*key] < 2) {
      groups.push_back(0);
      continue;
    }
    const auto [it, added] = numbers.emplace(*key, static_cast<int>(numbers.size()) + 1);
    groups.push_back(it->second);
  }
  return groups;
}

}  // namespace

int main(int argc, char** argv) {
  std::string modelPath;
  int tolerance = 0;
  bool onePerPage = false;
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    if (std::strcmp(argv[at], "--model") == 0 && at + 1 < argc) {
      modelPath = argv[++at];
    } else if (std::strcmp(argv[at], "--tolerance") == 0 && at + 1 < argc) {
      tolerance = std::stoi(argv[++at]);
    } else if (std::strcmp(argv[at], "--one-per-page") == 0) {
      onePerPage = true;
    } else {
      break;
    }
  }
  if (argc - at < 2) {
    std::cerr << "usage: class_page_sample [--model MODEL] [--tolerance N] [--one-per-page] OUTDIR PROGRAM...\n";
    return 2;
  }
  try {
    const std::filesystem::path outdir = argv[at];
    TClassSummary summary;
    summary.runTime = "2026-01-01 00:00";
    summary.tolerance = tolerance;
    summary.onePerPage = onePerPage;
    std::optional<TRun> model;
    if (!modelPath.empty()) {
      model.emplace(modelPath);
      WritePngFile((outdir / "model.png").string(), model->picture.Get());
      summary.modelLink = "model.png";
      summary.modelName = modelPath;
    }
    std::vector<std::unique_ptr<TRun>> runs;
    std::vector<TClassOutcome> outcomes;
    std::vector<std::optional<std::string>> pictures, listings;
    for (int i = at + 1; i < argc; ++i) {
      const std::string name = std::filesystem::path(argv[i]).stem().string();
      TRun& run = *runs.emplace_back(std::make_unique<TRun>(argv[i]));
      const TSurface& picture = run.picture.Get();
      WritePngFile((outdir / (name + ".png")).string(), picture);
      WritePngFile((outdir / (name + "-card.png")).string(), CardPicture(picture));
      TClassOutcome o;
      o.index = outcomes.size();
      o.program = argv[i];
      o.picture = name + ".png";
      o.link = name + ".png";
      o.cardLink = name + "-card.png";
      o.lines = run.listing.Count();
      if (run.result.Failed()) {
        o.status = TClassStatus::csError;
        o.errorLine = run.result.line;
        o.errorText = Cp932ToUtf8(ErrorLine(run.result));
      } else if (Blank(picture)) {
        o.status = TClassStatus::csEmpty;
      }
      bool same = false;
      if (model) {
        const TSurface& want = model->picture.Get();
        TSurface diff(picture.Width(), picture.Height());
        o.differingPixels = 0;
        for (int row = 0; row < picture.Height(); ++row) {
          for (int col = 0; col < picture.Width(); ++col) {
            o.differingPixels += want.Pixel(col, row) != picture.Pixel(col, row);
            diff.SetPixel(col, row, DiffPixel(want.Pixel(col, row), picture.Pixel(col, row)));
          }
        }
        o.matches = o.differingPixels <= tolerance;
        same = o.differingPixels == 0;
        WritePngFile((outdir / (name + ".diff.png")).string(), diff);
        WritePngFile((outdir / (name + ".diff-card.png")).string(), CardPicture(diff));
        o.diffLink = name + ".diff.png";
        o.diffCardLink = name + ".diff-card.png";
      }
      const bool listingLikeModel = model && run.Kept() == model->Kept();
      pictures.push_back(o.status == TClassStatus::csEmpty || same ? std::nullopt : std::optional(Bytes(picture)));
      listings.push_back(listingLikeModel ? std::nullopt : std::optional(run.Kept()));
      summary.Add(o.status);
      outcomes.push_back(o);
    }
    const std::vector<int> samePicture = Groups(pictures), sameListing = Groups(listings);
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
      TClassOutcome& o = outcomes[k];
      o.samePicture = samePicture[k];
      o.sameListing = sameListing[k];
      if (o.samePicture > 0)
        summary.samePictureGroups.resize(std::max<std::size_t>(summary.samePictureGroups.size(), o.samePicture));
      if (o.sameListing > 0)
        summary.sameListingGroups.resize(std::max<std::size_t>(summary.sameListingGroups.size(), o.sameListing));
      if (o.samePicture > 0) summary.samePictureGroups[o.samePicture - 1].push_back(o.program);
      if (o.sameListing > 0) summary.sameListingGroups[o.sameListing - 1].push_back(o.program);
    }
    summary.rows = outcomes;
    std::string page = PageStart(summary);
    for (std::size_t k = 0; k < outcomes.size(); ++k) {
      const std::vector<std::string> lines = runs[k]->Lines();
      std::string card = Card(outcomes[k], lines);
      card.replace(card.find(kGroupSlot), kGroupSlot.size(), GroupMark(outcomes[k]));
      page += card;
    }
    testing::WriteBytes(outdir / "index.html", page + PageEnd());
  } catch (const std::exception& e) {
    std::cerr << "class_page_sample: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
