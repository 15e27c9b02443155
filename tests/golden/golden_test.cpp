// SPDX-License-Identifier: MIT
// Golden pictures: every sample program in examples/ is drawn, by the interpreter and by
// vyr-render, and compared pixel for pixel with its picture in tests/data/golden/. The
// pictures were drawn once and looked at; a fault anywhere between the listing and the
// picture changes them. When a change of the pictures is intended, scripts/golden.sh draws
// them anew, and the change is reviewed as pictures.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files.h"
#include "lang.h"
#include "pixels.h"
#include "run_command.h"
#include "scratch_folder.h"

namespace vyr {
namespace {

namespace fs = std::filesystem;

// The PNG file's pixels on a surface of its size; fails the test and gives an empty surface
// when the file cannot be decoded.
TSurface DecodePngFile(const std::string& path) {
  const std::string file = testing::ReadBytes(path);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
    ADD_FAILURE() << path << ": " << image.message;
    return TSurface(0, 0);
  }
  image.format = PNG_FORMAT_RGB;
  TSurface s(static_cast<int>(image.width), static_cast<int>(image.height));
  if (png_image_finish_read(&image, nullptr, s.Data(), static_cast<png_int_32>(s.Stride()), nullptr) == 0) {
    ADD_FAILURE() << path << ": " << image.message;
    png_image_free(&image);
  }
  return s;
}

// The sample programs, by name without the folder, sorted.
std::vector<std::string> Samples() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(VYR_EXAMPLES_DIR))
    if (entry.path().extension() == ".vyr") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string GoldenOf(const std::string& sample) { return std::string(VYR_GOLDEN_DIR) + "/" + sample + ".png"; }

// Where the two pictures first differ, for the failure message.
std::string FirstDifference(const TSurface& drawn, const TSurface& golden) {
  if (drawn.Width() != golden.Width() || drawn.Height() != golden.Height()) return "the sizes differ";
  for (int r = 0; r < drawn.Height(); ++r)
    for (int c = 0; c < drawn.Width(); ++c)
      if (drawn.Pixel(c, r) != golden.Pixel(c, r)) {
        char text[96];
        std::snprintf(text, sizeof text, "first at column %d, row %d: %06X drawn, %06X golden", c, r, drawn.Pixel(c, r),
                      golden.Pixel(c, r));
        return text;
      }
  return "none";
}

TEST(GoldenPictures, EverySampleHasItsPicture) {
  const std::vector<std::string> samples = Samples();
  ASSERT_FALSE(samples.empty());
  for (const std::string& sample : samples)
    EXPECT_TRUE(fs::exists(GoldenOf(sample))) << "no golden picture for " << sample << ".vyr: run scripts/golden.sh";
}

TEST(GoldenPictures, TheInterpreterDrawsEachSampleAsItsPicture) {
  for (const std::string& sample : Samples()) {
    if (!fs::exists(GoldenOf(sample))) continue;
    TTextListing listing(ReadProgramFile(std::string(VYR_EXAMPLES_DIR) + "/" + sample + ".vyr"));
    TErrorList errors;
    TGraphicsState graphics;
    TPicture picture;
    RunProgram(listing, errors, graphics, picture);
    const TSurface golden = DecodePngFile(GoldenOf(sample));
    EXPECT_TRUE(testing::SamePixels(picture.Get(), golden)) << sample << ": " << FirstDifference(picture.Get(), golden);
  }
}

TEST(GoldenPictures, VyrRenderSavesEachSampleAsItsPicture) {
  const testing::TScratchFolder folder;
  for (const std::string& sample : Samples()) {
    if (!fs::exists(GoldenOf(sample))) continue;
    const std::string out = folder / (sample + ".png");
    const testing::TCommandResult r =
        testing::RunCommand(VYR_RENDER, {"-o", out, std::string(VYR_EXAMPLES_DIR) + "/" + sample + ".vyr"});
    ASSERT_TRUE(r.status == 0 || r.status == 1) << sample << ": status " << r.status << ", " << r.err;
    const TSurface drawn = DecodePngFile(out);
    const TSurface golden = DecodePngFile(GoldenOf(sample));
    EXPECT_TRUE(testing::SamePixels(drawn, golden)) << sample << ": " << FirstDifference(drawn, golden);
  }
}

}  // namespace
}  // namespace vyr
