// SPDX-License-Identifier: MIT
// A class page made straight from the page's own parts, for the browser tests of how a card
// shows its picture: every program given is run, its picture and its card's reduced picture
// saved as PNG files beside the page, and a card made for it with both linked.
//
//   class_page_sample OUTDIR PROGRAM...    (OUTDIR must exist; pictures are named after the
//                                          programs' file names)
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "card_picture.h"
#include "class_page.h"
#include "files.h"
#include "lang.h"
#include "scratch_folder.h"

int main(int argc, char** argv) {
  using namespace vyr;
  using namespace vyr::render;
  if (argc < 3) {
    std::cerr << "usage: class_page_sample OUTDIR PROGRAM...\n";
    return 2;
  }
  try {
    const std::filesystem::path outdir = argv[1];
    TClassSummary summary;
    summary.runTime = "2026-01-01 00:00";
    std::string cards;
    for (int i = 2; i < argc; ++i) {
      const std::string name = std::filesystem::path(argv[i]).stem().string();
      TTextListing listing(ReadProgramFile(argv[i]));
      TErrorList errors;
      TGraphicsState graphics;
      TPicture picture;
      const TRunResult result = RunProgram(listing, errors, graphics, picture);
      WritePngFile((outdir / (name + ".png")).string(), picture.Get());
      WritePngFile((outdir / (name + "-card.png")).string(), CardPicture(picture.Get()));
      TClassOutcome o;
      o.program = argv[i];
      o.picture = name + ".png";
      o.link = name + ".png";
      o.cardLink = name + "-card.png";
      o.lines = listing.Count();
      if (result.Failed()) {
        o.status = TClassStatus::csError;
        o.errorLine = result.line;
        o.errorText = Cp932ToUtf8(ErrorLine(result));
      }
      summary.Add(o.status);
      const std::vector<std::string>& pieces = listing.Pieces();
      cards += Card(o, std::span(pieces).first(static_cast<std::size_t>(listing.Count())));
    }
    testing::WriteBytes(outdir / "index.html", PageStart(summary) + cards + PageEnd());
  } catch (const std::exception& e) {
    std::cerr << "class_page_sample: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
