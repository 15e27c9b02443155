// SPDX-License-Identifier: MIT
// vyr-render --class against a model answer: the counts, the diff pictures, the copies, the
// order of the cards and the model's forms, on a small class with one learner of each kind.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <map>
#include <vector>

#include "class_page.h"
#include "copies.h"
#include "lang.h"
#include "picture_diff.h"
#include "picture_reader.h"
#include "run_command.h"
#include "scratch_folder.h"

namespace vyr::render {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

// Writes the file, with the folders it lies in.
constexpr auto Spit = testing::WriteBytesMakingFolders;

// Views the string's bytes as unsigned bytes without copying, so the span is valid only while `s`
// lives. Each call here passes a `ReadBytes` temporary, which lasts until the end of the full
// expression that uses the span.
std::span<const std::uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A picture as three bytes a pixel, read from the renderer's bitmap by hand.
struct TPixels {
  // Rows are stored top to bottom with no padding, so `rgb` holds width * height * 3 bytes once it
  // is filled.
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // Gives the first of the pixel's three bytes, with no bounds check. For example, with width 641,
  // pixel (2, 1) starts at (1 * 641 + 2) * 3 = 1929.
  const std::uint8_t* At(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
  // Only pure white counts: a pixel of 255, 255, 254 is not white.
  bool White(int x, int y) const { return At(x, y)[0] == 255 && At(x, y)[1] == 255 && At(x, y)[2] == 255; }
};

// Reads the file as an uncompressed 24-bit BMP with a positive height, which stores its rows
// bottom first. The header's little-endian words are read at offset 10 (start of the pixels), 18
// (width) and 22 (height).
TPixels FromBmp(const std::string& file) {
  const auto u = [&](std::size_t at) { return static_cast<std::uint8_t>(file[at]); };
  const auto le32 = [&](std::size_t at) { return u(at) | u(at + 1) << 8 | u(at + 2) << 16 | u(at + 3) << 24; };
  TPixels p;
  p.width = le32(18);
  p.height = le32(22);
  // BMP rows are padded to a multiple of four bytes. For width 641: 641 * 3 = 1923, then (1923 +
  // 3) / 4 * 4 = 1924 bytes a row.
  const std::size_t row = (static_cast<std::size_t>(p.width) * 3 + 3) / 4 * 4;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // Row `y` of the result, counted from the top, is stored `height - 1 - y` rows after the
      // pixel offset, because the file keeps its rows bottom first.
      const std::size_t at =
          le32(10) + static_cast<std::size_t>(p.height - 1 - y) * row + static_cast<std::size_t>(x) * 3;
      // The file stores each pixel as blue, green, red; this reverses them into the red, green,
      // blue order `TPixels` uses.
      p.rgb.insert(p.rgb.end(), {u(at + 2), u(at + 1), u(at)});
    }
  }
  return p;
}

TPixels FromSurface(const TSurface& s) {
  // Copies Stride() * Height() bytes, but `At` indexes rows of width * 3 bytes. The copy therefore
  // lines up only when the stride has no padding; the size checks against BMP pixels in the tests
  // catch a mismatch.
  return {s.Width(), s.Height(), std::vector<std::uint8_t>(s.Data(), s.Data() + s.Stride() * s.Height())};
}

// A PNG of the colour type (2: RGB, 6: RGBA, 0: grey) written here with zlib alone, each row
// unfiltered; an RGBA one has alpha that varies over the picture, which a reader must ignore.
std::string WritePng(const TPixels& p, int colourType) {
  // Colour type 6 gives four bytes a pixel, 2 gives three, and any other value is written as one
  // grey byte.
  const int channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 1;
  std::string raw;
  for (int y = 0; y < p.height; ++y) {
    // Each PNG row starts with its filter type, and 0 means the row's bytes are stored unfiltered.
    raw.push_back('\0');
    for (int x = 0; x < p.width; ++x) {
      const std::uint8_t* c = p.At(x, y);
      if (channels == 1) {
        // Grey takes the red byte only, which is enough for the black, white and grey pixels it is
        // given.
        raw.push_back(static_cast<char>(c[0]));
        continue;
      }
      raw.append(reinterpret_cast<const char*>(c), 3);
      // The alpha byte varies from pixel to pixel, for example 7 at (3, 4), so a reader that used
      // alpha would get colours different from the model's.
      if (channels == 4) raw.push_back(static_cast<char>((x + y) % 256));
    }
  }
  // `compressBound` is zlib's worst-case output size. `compress` then lowers `size` to the bytes
  // it really wrote, and the string is cut to that.
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  EXPECT_EQ(
      compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size()),
      Z_OK);
  packed.resize(size);
  // PNG stores its lengths, sizes and CRCs as big-endian 32-bit words.
  const auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // Each chunk is its data length, then the type and data, then a CRC-32 of the type and data
  // together. The length does not count the type or the CRC.
  const auto chunk = [&](const std::string& type, const std::string& data) {
    const std::string body = type + data;
    return be32(static_cast<std::uint32_t>(data.size())) + body +
           be32(static_cast<std::uint32_t>(
               crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string header = be32(p.width) + be32(p.height);
  // The header's last five bytes are bit depth 8, the colour type, and zero for compression,
  // filter and interlace.
  header += {8, static_cast<char>(colourType), 0, 0, 0};
  // The eight-byte PNG signature is built with an explicit length, because it contains bytes a
  // literal would otherwise stop at.
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", "");
}

// The house of the exercise, and the class: one learner of each kind a teacher meets.
constexpr std::string_view kHouse =
    "BOX 200 200 440 400 0\r\nLINE 200 200 320 100 2\r\nLINE 320 100 440 200 2\r\nPAINT 320 300 4 0\r\n"
    "CIRCLE 550 80 40 6\r\n";
// The house moved 20 pixels right: every BOX, LINE and PAINT x is 20 more than in `kHouse`, while
// the CIRCLE is unchanged.
constexpr std::string_view kShifted =
    "BOX 220 200 460 400 0\r\nLINE 220 200 340 100 2\r\nLINE 340 100 460 200 2\r\nPAINT 340 300 4 0\r\n"
    "CIRCLE 550 80 40 6\r\n";

class TGrading : public ::testing::Test {
 protected:
  // The model and `a_copy` are the same listing, and `b_rem` differs only in its REM lines.
  // `c_pixel` adds one short line, and `d_shifted` and `e_shifted` differ from each other only by
  // a REM line. `f_error` stops at its third line, and `g_empty` draws nothing. `h_twice` and
  // `i_once` draw the same circle but have different listings.
  void SetUp() override {
    Program("teacher/model.vyr", "REM お手本\r\n" + std::string(kHouse));
    Program("class/a_copy/house.vyr", "REM お手本\r\n" + std::string(kHouse));
    Program("class/b_rem/house.vyr", "REM わたしの家\r\n" + std::string(kHouse) + "REM おわり\r\n");
    Program("class/c_pixel/house.vyr", std::string(kHouse) + "LINE 10 10 11 10 0\r\n");
    Program("class/d_shifted/house.vyr", std::string(kShifted));
    Program("class/e_shifted/house.vyr", "REM 自分で書いた\r\n" + std::string(kShifted));
    Program("class/f_error/house.vyr", "BOX 200 200 440 400 0\r\nLINE 200 200 320 100 2\r\nBOX 1 2\r\n");
    Program("class/g_empty/house.vyr", "REM まだ\r\nEND\r\n");
    Program("class/h_twice/house.vyr", "CIRCLE 100 300 50 1\r\nCIRCLE 100 300 50 1\r\n");
    Program("class/i_once/house.vyr", "CIRCLE 100 300 50 1\r\n");
  }

  // Listings are given as UTF-8 here and stored as code page 932, with any missing folders made
  // under the scratch root.
  void Program(const std::string& path, std::string_view utf8) { Spit(dir_ / path, Utf8ToCp932(utf8)); }

  // The command runs with the scratch folder as its working folder, so every relative path in the
  // arguments resolves inside it.
  testing::TCommandResult Render(const std::vector<std::string>& args) {
    testing::TCommandOptions options;
    options.folder = dir_.string();
    return testing::RunCommand(VYR_RENDER, args, options);
  }

  // The picture a program gives on its own, through the single-picture mode.
  TPixels Alone(const std::string& program) {
    Render({"-o", "alone.bmp", program});
    return FromBmp(ReadBytes(dir_ / "alone.bmp"));
  }

  // The report's cells by program and column name.
  std::map<std::string, std::map<std::string, std::string>> Report(const std::string& out) {
    // The report must start with the three bytes checked below, and they are dropped before the
    // text is split.
    std::string text = ReadBytes(dir_ / out / "report.csv");
    EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF"));
    text.erase(0, 3);
    std::vector<std::vector<std::string>> rows;
    // Rows are split at each CRLF, and cells at each comma, with no quoting. A cell holding a
    // comma would therefore be split, and "a,,b" gives the cells "a", "" and "b".
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = text.find("\r\n", start);
      std::vector<std::string>& cells = rows.emplace_back();
      std::string line = text.substr(start, end - start);
      for (std::size_t at = 0;;) {
        const std::size_t comma = line.find(',', at);
        cells.push_back(line.substr(at, comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
      }
      start = end + 2;
    }
    std::map<std::string, std::map<std::string, std::string>> report;
    // Row 0 is the header. Every later row is keyed by its first cell, the program's path, and
    // then by the header's column names.
    for (std::size_t r = 1; r < rows.size(); ++r) {
      EXPECT_EQ(rows[r].size(), rows[0].size()) << rows[r][0];
      // A row with a different number of cells fails the check above, and only the columns both
      // rows have are kept.
      for (std::size_t c = 0; c < rows[r].size() && c < rows[0].size(); ++c)
        report[rows[r][0]][rows[0][c]] = rows[r][c];
    }
    return report;
  }

  // `folder_` is declared before `dir_` so that it is built first; `dir_` is initialised from its
  // root.
  const testing::TScratchFolder folder_;
  const fs::path dir_ = folder_.Root();
};

// Run order is also alphabetical, and the card-order test expects exactly this order when no sort
// is asked for.
const char* const kLearners[] = {"a_copy",  "b_rem",   "c_pixel", "d_shifted", "e_shifted",
                                 "f_error", "g_empty", "h_twice", "i_once"};

// Gives the path relative to the scratch folder, which is how the report names each program.
std::string ProgramOf(const std::string& learner) { return "class/" + learner + "/house.vyr"; }

TEST_F(TGrading, CountsDiffPicturesAndGroupsOfAClass) {
  const testing::TCommandResult r = Render({"--class", "out", "--reference", "teacher/model.vyr", "class"});
  // Status 1 rather than 2: one learner's error is reported while the class is still graded.
  ASSERT_EQ(r.status, 1) << r.err;  // the error half way
  const auto report = Report("out");
  const TPixels model = Alone("teacher/model.vyr");
  EXPECT_EQ(FromSurface(DecodePng(Bytes(ReadBytes(dir_ / "out/model.png")))).rgb, model.rgb);

  for (const std::string learner : kLearners) {
    SCOPED_TRACE(learner);
    const TPixels own = Alone(ProgramOf(learner));
    long differing = 0;
    // A pixel counts once however many of its three bytes differ, so `c_pixel` gives exactly "1".
    for (std::size_t k = 0; k < own.rgb.size(); k += 3) {
      differing +=
          own.rgb[k] != model.rgb[k] || own.rgb[k + 1] != model.rgb[k + 1] || own.rgb[k + 2] != model.rgb[k + 2];
    }
    const auto& row = report.at(ProgramOf(learner));
    EXPECT_EQ(row.at("differing_pixels"), std::to_string(differing));
    // With no tolerance given, a learner matches only when no pixel at all differs.
    EXPECT_EQ(row.at("matches"), differing == 0 ? "yes" : "no");

    // Every pixel of the diff picture by the rule, written out here.
    const TPixels diff = FromSurface(DecodePng(Bytes(ReadBytes(dir_ / "out" / learner / "house.diff.png"))));
    ASSERT_EQ(diff.rgb.size(), own.rgb.size());
    long wrong = 0;
    // Pixels the same in both are blended three quarters of the way to white by (o + 765) / 4, so
    // black 0 becomes 191 and white stays 255. Pixels that differ take a strong colour: missing
    // where the learner left white, extra where the model had white, and other everywhere else.
    for (int y = 0; y < own.height; ++y) {
      for (int x = 0; x < own.width; ++x) {
        const std::uint8_t* o = own.At(x, y);
        std::uint8_t want[3];
        TColor strong = 0;
        if (std::equal(o, o + 3, model.At(x, y))) {
          for (int c = 0; c < 3; ++c) want[c] = static_cast<std::uint8_t>((o[c] + 3 * 255) / 4);
        } else {
          strong = own.White(x, y) ? kDiffMissing : model.White(x, y) ? kDiffExtra : kDiffOther;
          want[0] = RedOf(strong), want[1] = GreenOf(strong), want[2] = BlueOf(strong);
        }
        wrong += !std::equal(want, want + 3, diff.At(x, y));
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(fs::exists(dir_ / "out" / learner / "house.diff.card.png"));
  }
  EXPECT_EQ(report.at(ProgramOf("c_pixel")).at("differing_pixels"), "1");
  // The one pixel off and the shifted house at pixels of each kind, by column and row (the
  // program's y counts from the bottom: row 180 is y 300, inside the house).
  const auto is = [](const TPixels& p, int x, int row, TColor c) {
    return p.At(x, row)[0] == RedOf(c) && p.At(x, row)[1] == GreenOf(c) && p.At(x, row)[2] == BlueOf(c);
  };
  const TPixels pixel = FromSurface(DecodePng(Bytes(ReadBytes(dir_ / "out/c_pixel/house.diff.png"))));
  // Row 470 is y 10, where `c_pixel`'s extra line lies on the model's white.
  EXPECT_TRUE(is(pixel, 10, 470, kDiffExtra));
  EXPECT_TRUE(is(pixel, 300, 280, DiffDimmed(Palette[0])));  // the box's edge, where both drew it
  EXPECT_TRUE(is(pixel, 320, 180, DiffDimmed(Palette[4])));  // the green inside
  // Unchanged white blends to white itself, so the diff keeps the background white.
  EXPECT_TRUE(pixel.White(5, 470));
  const TPixels shifted = FromSurface(DecodePng(Bytes(ReadBytes(dir_ / "out/d_shifted/house.diff.png"))));
  // At x 210 the model's box has begun (it starts at 200), but the learner's box starts only at
  // 220.
  EXPECT_TRUE(is(shifted, 210, 180, kDiffMissing));  // the model's green, the learner's white
  EXPECT_TRUE(is(shifted, 450, 180, kDiffExtra));    // the learner's green, the model's white
  EXPECT_TRUE(is(shifted, 220, 180, kDiffOther));    // the learner's black edge on the model's green

  // Copies: the pictures equal to the model, the empty one and the listings equal to the
  // model's are in no group; REM lines are left out of the listings.
  const std::map<std::string, std::pair<std::string, std::string>> groups = {
      {"a_copy", {"", ""}},      {"b_rem", {"", ""}},       {"c_pixel", {"", ""}},
      {"d_shifted", {"1", "1"}}, {"e_shifted", {"1", "1"}}, {"f_error", {"", ""}},
      {"g_empty", {"", ""}},     {"h_twice", {"2", ""}},    {"i_once", {"2", ""}},
  };
  // Group numbers follow the run order of each group's first member: `d_shifted` comes before
  // `h_twice`, so its group is 1.
  for (const auto& [learner, want] : groups) {
    EXPECT_EQ(report.at(ProgramOf(learner)).at("same_picture"), want.first) << learner;
    EXPECT_EQ(report.at(ProgramOf(learner)).at("same_listing"), want.second) << learner;
  }
  EXPECT_EQ(report.at(ProgramOf("f_error")).at("status"), "error");
  EXPECT_EQ(report.at(ProgramOf("g_empty")).at("status"), "empty");

  const std::string page = ReadBytes(dir_ / "out/index.html");
  // The page must not keep the group slot marker anywhere.
  EXPECT_EQ(page.find(kGroupSlot), std::string::npos);
  // The manifest lists the files the run wrote, each name after a space and ending with a newline.
  const std::string manifest = ReadBytes(dir_ / "out/.vyr-class");
  for (const char* name : {" model.png\n", " d_shifted/house.diff.png\n", " d_shifted/house.diff.card.png\n"}) {
    EXPECT_NE(manifest.find(name), std::string::npos) << name;
  }
}

// The model as its picture, saved by the renderer as a BMP or by the browser page as a PNG
// with alpha, gives the counts the program gives; a model under the class's folder is the
// model only.
TEST_F(TGrading, TheModelsFormsGiveTheSameCounts) {
  // This first run uses the `.vyr` model and is the reference every other form of the model is
  // compared against.
  ASSERT_EQ(Render({"--class", "vyr", "--reference", "teacher/model.vyr", "class"}).status, 1);
  ASSERT_EQ(Render({"-o", "teacher/model.bmp", "teacher/model.vyr"}).status, 0);
  const TPixels model = FromBmp(ReadBytes(dir_ / "teacher/model.bmp"));
  Spit(dir_ / "teacher/rgba.png", WritePng(model, 6));
  Spit(dir_ / "teacher/rgb.png", WritePng(model, 2));
  const auto programs = Report("vyr");
  for (const char* form : {"teacher/model.bmp", "teacher/rgba.png", "teacher/rgb.png", "class/model.vyr"}) {
    SCOPED_TRACE(form);
    // Only the last form lies under `class`. It is copied in after the first run, so it must be
    // taken as the model and never graded as a learner.
    if (fs::path(form).parent_path() == "class") fs::copy_file(dir_ / "teacher/model.vyr", dir_ / form);
    // Each form writes to its own folder named after the file, for example `o-rgba.png`.
    const std::string out = std::string("o-") + fs::path(form).filename().string();
    ASSERT_EQ(Render({"--class", out, "--reference", form, "class"}).status, 1);
    const auto pictures = Report(out);
    EXPECT_FALSE(pictures.contains("class/model.vyr"));
    EXPECT_EQ(pictures.size(), programs.size());
    for (const auto& [program, row] : programs) {
      // `same_listing` is not compared, because a picture model has no listing to leave learners
      // out of groups by.
      EXPECT_EQ(pictures.at(program).at("differing_pixels"), row.at("differing_pixels")) << program;
      EXPECT_EQ(pictures.at(program).at("matches"), row.at("matches")) << program;
      EXPECT_EQ(pictures.at(program).at("same_picture"), row.at("same_picture")) << program;
    }
    // Every form of the model must give a `model.png` identical byte for byte.
    EXPECT_EQ(ReadBytes(dir_ / out / "model.png"), ReadBytes(dir_ / "vyr/model.png"));
  }
  // Without the model's listing, the exact copy and the copy with other REM lines are a group.
  const auto pictureModel = Report("o-model.bmp");
  // `a_copy` and `b_rem` are equal once their REM lines are dropped, so with no model listing they
  // become group 1, ahead of the shifted pair's group 2.
  EXPECT_EQ(pictureModel.at(ProgramOf("a_copy")).at("same_listing"), "1");
  EXPECT_EQ(pictureModel.at(ProgramOf("b_rem")).at("same_listing"), "1");
  EXPECT_EQ(pictureModel.at(ProgramOf("d_shifted")).at("same_listing"), "2");
}

TEST_F(TGrading, ToleranceAndNoModel) {
  // Tolerance 1 lets `c_pixel`'s single differing pixel match, while the shifted house differs by
  // far more.
  ASSERT_EQ(Render({"--class", "t", "--reference", "teacher/model.vyr", "--tolerance", "1", "class"}).status, 1);
  ASSERT_EQ(Render({"--class", "none", "class"}).status, 1);
  const auto tolerant = Report("t"), plain = Report("none");
  EXPECT_EQ(tolerant.at(ProgramOf("c_pixel")).at("matches"), "yes");
  EXPECT_EQ(tolerant.at(ProgramOf("d_shifted")).at("matches"), "no");
  for (const auto& [program, row] : plain) {
    // With no model, the count and match columns are left empty rather than zero.
    EXPECT_EQ(row.at("differing_pixels"), "") << program;
    EXPECT_EQ(row.at("matches"), "") << program;
  }
  // Without a model, the copies still count: the exact copy and the one with other REM lines.
  EXPECT_EQ(plain.at(ProgramOf("a_copy")).at("same_picture"), "1");
  EXPECT_EQ(plain.at(ProgramOf("b_rem")).at("same_listing"), "1");
  // With no model, neither the model's picture nor any diff picture is written.
  EXPECT_FALSE(fs::exists(dir_ / "none/model.png"));
  EXPECT_FALSE(fs::exists(dir_ / "none/a_copy/house.diff.png"));
}

// The position of each learner's card on the page.
std::vector<std::string> CardOrder(const std::string& page) {
  // The cards only: the groups and the overview above them name the programs too.
  const std::size_t cards = page.find("<main class=\"cards\"");
  std::vector<std::pair<std::size_t, std::string>> found;
  // A program missing from the cards gives `npos` and so sorts to the end. Ties in position break
  // by name, since pairs compare their second member next.
  for (const std::string learner : kLearners) found.emplace_back(page.find(ProgramOf(learner), cards), learner);
  found.emplace_back(page.find("class/j_gone/house.vyr", cards), "j_gone");
  std::sort(found.begin(), found.end());
  std::vector<std::string> order;
  for (const auto& [at, learner] : found) order.push_back(learner);
  return order;
}

TEST_F(TGrading, CardsByClosenessAndTheReportInTheRunsOrder) {
  fs::create_directories(dir_ / "class/j_gone");
  // The link points at nothing, so the program cannot be read; the run ends with status 2 instead
  // of 1.
  fs::create_symlink("nowhere.vyr", dir_ / "class/j_gone/house.vyr");  // does not run
  ASSERT_EQ(Render({"--class", "run", "--reference", "teacher/model.vyr", "class"}).status, 2);
  ASSERT_EQ(Render({"--class", "near", "--reference", "teacher/model.vyr", "--sort", "closeness", "class"}).status, 2);
  ASSERT_EQ(Render({"--class", "both", "--reference", "teacher/model.vyr", "--sort=closeness", "--errors-first",
                    "--jobs", "3", "class"})
                .status,
            2);
  // The report keeps run order whatever the sorting and job count, so all three reports are the
  // same bytes.
  EXPECT_EQ(ReadBytes(dir_ / "run/report.csv"), ReadBytes(dir_ / "near/report.csv"));
  EXPECT_EQ(ReadBytes(dir_ / "run/report.csv"), ReadBytes(dir_ / "both/report.csv"));

  const auto report = Report("run");
  std::vector<std::pair<long, std::string>> byCount;
  for (const std::string learner : kLearners) {
    byCount.emplace_back(std::stol(report.at(ProgramOf(learner)).at("differing_pixels")), learner);
  }
  // A stable sort keeps run order among equal counts. `a_copy`, `b_rem` and `e_shifted`… more
  // exactly, `a_copy` and `b_rem` both have 0 and so stay in that order.
  std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> near;
  for (const auto& [count, learner] : byCount) near.push_back(learner);
  // `j_gone` was never run, has no report row, and its card is expected after all the others.
  near.push_back("j_gone");
  EXPECT_EQ(CardOrder(ReadBytes(dir_ / "near/index.html")), near);

  // Errors first (the error, the empty one, the one not run), closeness within each part.
  std::vector<std::string> both;
  // The first pass takes the failed cards (error, empty, not run) and the second the rest, each in
  // the closeness order of `near`.
  for (const bool ok : {false, true}) {
    for (const std::string& learner : near) {
      const bool fine = learner != "f_error" && learner != "g_empty" && learner != "j_gone";
      if (fine == ok) both.push_back(learner);
    }
  }
  EXPECT_EQ(CardOrder(ReadBytes(dir_ / "both/index.html")), both);
  std::vector<std::string> run(std::begin(kLearners), std::end(kLearners));
  run.push_back("j_gone");
  EXPECT_EQ(CardOrder(ReadBytes(dir_ / "run/index.html")), run);
}

TEST_F(TGrading, AModelThatCannotBeTakenRunsNothing) {
  Program("teacher/bad.vyr", "BOX 1 2 3 4 0\r\nOOPS\r\n");
  ASSERT_EQ(Render({"-o", "teacher/model.jpg", "teacher/model.vyr"}).status, 0);
  ASSERT_EQ(Render({"-o", "teacher/model.bmp", "teacher/model.vyr"}).status, 0);
  const TPixels model = FromBmp(ReadBytes(dir_ / "teacher/model.bmp"));
  Spit(dir_ / "teacher/grey.png", WritePng(model, 0));
  // A 10 × 10 white picture needs 10 * 10 * 3 = 300 bytes.
  TPixels small{10, 10, std::vector<std::uint8_t>(300, 255)};
  Spit(dir_ / "teacher/small.png", WritePng(small, 2));
  std::string bmp = ReadBytes(dir_ / "teacher/model.bmp");
  // Half the BMP keeps a full header but cuts off the lower part of its pixel rows.
  Spit(dir_ / "teacher/cut.bmp", bmp.substr(0, bmp.size() / 2));
  Spit(dir_ / "teacher/notes.txt", "a house");
  // The tolerance limit 308321 is 641 * 481, every pixel of a model picture.
  const struct {
    std::vector<std::string> args;
    std::string mentions;
  } cases[] = {
      {{"--reference", "teacher/bad.vyr"}, "'teacher/bad.vyr' shows an error:   2行："},
      {{"--reference", "teacher/none.vyr"}, "cannot read the model 'teacher/none.vyr': No such file or directory"},
      {{"--reference", "teacher"}, "cannot read the model 'teacher': Is a directory"},
      {{"--reference", "teacher/model.jpg"}, "is a JPEG"},
      {{"--reference", "teacher/grey.png"}, "8-bit grey"},
      {{"--reference", "teacher/small.png"}, "is 10 × 10 pixels: a model picture is 641 × 481"},
      {{"--reference", "teacher/cut.bmp"}, "ends before its last row"},
      {{"--reference", "teacher/notes.txt"}, "neither a .vyr program nor a PNG or BMP"},
      {{"--reference="}, "--reference needs"},
      {{"--tolerance", "3"}, "--tolerance needs a model answer"},
      {{"--reference", "teacher/model.vyr", "--tolerance", "-1"}, "'-1'"},
      {{"--reference", "teacher/model.vyr", "--tolerance", "1e3"}, "'1e3'"},
      {{"--reference", "teacher/model.vyr", "--tolerance", "99999999999"}, "from 0 to 308321"},
      {{"--sort", "closeness"}, "--sort closeness needs a model answer"},
      {{"--reference", "teacher/model.vyr", "--sort", "name"}, "--sort takes closeness, not 'name'"},
  };
  for (const auto& c : cases) {
    // Each case is set between `--class o` and the class folder, so only the option under test
    // changes.
    std::vector<std::string> args = {"--class", "o"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("class");
    const testing::TCommandResult r = Render(args);
    EXPECT_EQ(r.status, 2) << c.mentions;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try 'vyr-render --help'."), std::string::npos) << r.err;
    // A refused model creates no output folder at all.
    EXPECT_FALSE(fs::exists(dir_ / "o")) << c.mentions;
  }
  // Outside the class mode the options are refused as the class mode's.
  EXPECT_EQ(Render({"--reference", "teacher/model.vyr", "class/a_copy/house.vyr"}).status, 2);
}

// A learner whose picture would take the name of the model's picture, or whose picture
// would be another's diff picture: both are named before anything runs.
TEST_F(TGrading, NamesThatWouldMeetAreRefused) {
  const struct {
    const char* program;
    const char* mentions;
  } cases[] = {
      {"clash/model.vyr", "the model answer and 'clash/model.vyr' would both give the picture 'model.png'"},
      {"clash/a.diff.vyr", "'clash/a.diff.vyr' and 'clash/a.vyr' would both give the picture 'a.diff.png'"},
  };
  for (const auto& c : cases) {
    // The clash folder is rebuilt for each case so that only that case's extra program is present.
    fs::remove_all(dir_ / "clash");
    Program("clash/a.vyr", std::string(kHouse));
    Program("clash/b/a.vyr", std::string(kHouse));
    Program(c.program, std::string(kHouse));
    const testing::TCommandResult r = Render({"--class", "o", "--reference", "teacher/model.vyr", "clash"});
    EXPECT_EQ(r.status, 2) << c.program;
    EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
    // Clashing names are found before anything is written.
    EXPECT_FALSE(fs::exists(dir_ / "o"));
  }
}

TEST(ClassCopies, GroupsNumberedByTheirFirstEntry) {
  // `TContentKey` values are compared only for equality here.
  const TContentKey a{1, 2}, b{3, 4}, c{5, 6};
  TCopyGroups groups;
  const std::optional<TContentKey> keys[] = {b, a, std::nullopt, c, a, b, std::nullopt, b};
  // Entries are added by index. A missing key (`nullopt`) never joins a group, and `Finish` must
  // come before any group is read.
  for (std::size_t k = 0; k < std::size(keys); ++k) groups.Add(k, keys[k]);
  groups.Finish();
  // `b` is seen first, at 0, so it becomes group 1, and `a`, first at 1, becomes group 2. `c`
  // appears only once, and the `nullopt` entries have no key, so all of them get 0.
  const int want[] = {1, 2, 0, 0, 2, 1, 0, 1};
  for (std::size_t k = 0; k < std::size(want); ++k) EXPECT_EQ(groups.GroupOf(k), want[k]) << k;
  // Only groups with two or more members are listed, in group-number order.
  EXPECT_EQ(groups.Members(), (std::vector<std::vector<std::size_t>>{{0, 5, 7}, {1, 4}}));
}

TEST(ClassCopies, ListingsAreComparedWithoutTheirRemLines) {
  const std::vector<std::string> plain = {"BOX 1 1 5 5 0", "END"};
  const std::vector<std::string> remarked = {"REM mine", "BOX 1 1 5 5 0", "REM really", "END"};
  const std::vector<std::string> joined = {"BOX 1 1 5 5 0END"};
  const std::vector<std::string> comments = {"REM a", "REM b"};
  // REM lines are dropped before keying, but lines are not merged, so a joined line gives another
  // key.
  EXPECT_EQ(ListingKey(plain), ListingKey(remarked));
  EXPECT_NE(ListingKey(plain), ListingKey(joined));
  // A listing of nothing but REM lines has no key, so it can join no group.
  EXPECT_EQ(ListingKey(comments), std::nullopt);
  TSurface one(641, 481), other(641, 481);
  EXPECT_EQ(PictureKey(one), PictureKey(other));
  // Changing only the last pixel, (640, 480), is enough to change the picture's key.
  other.SetPixel(640, 480, MakeColor(0, 0, 0));
  EXPECT_NE(PictureKey(one), PictureKey(other));
}

}  // namespace
}  // namespace vyr::render
