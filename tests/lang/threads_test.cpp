// SPDX-License-Identifier: MIT
// Several programs run at once on several threads, as the class mode runs them: each draws
// exactly what it draws alone. Under the ThreadSanitizer preset this also shows that the
// interpreter and the text renderer share nothing mutable between runs.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lang.h"

namespace vyr {
namespace {

std::vector<std::uint8_t> PixelsOf(const std::string& utf8) {
  TTextListing listing(Utf8ToCp932(utf8));
  TErrorList errors;
  TGraphicsState graphics;
  TPicture picture;
  RunProgram(listing, errors, graphics, picture);
  const TSurface& s = picture.Get();
  return std::vector<std::uint8_t>(s.Data(), s.Data() + s.Stride() * static_cast<std::size_t>(s.Height()));
}

TEST(Threads, ProgramsRunAtOnceDrawWhatTheyDrawAlone) {
  // Texts of different sizes and characters, so that the threads render glyphs at once.
  std::vector<std::string> programs;
  for (int k = 0; k < 8; ++k) {
    std::string p = "BOX 10 10 300 200 0\r\nPAINT 50 50 " + std::to_string(1 + k % 6) + " 0\r\n";
    p += "CIRCLE 400 300 " + std::to_string(20 + 10 * k) + " 2\r\n";
    p += "ARC 320 240 150 0 " + std::to_string(100 + 50 * k) + " 1\r\n";
    p += "TEXT 20 460 0 日本語のテキスト" + std::to_string(k) + " ABC xyz\r\n";
    p += "TEXT 300 100 4 かな" + std::string(static_cast<std::size_t>(k + 1), 'W') + "\r\n";
    programs.push_back(p);
  }
  std::vector<std::vector<std::uint8_t>> alone;
  for (const std::string& p : programs) alone.push_back(PixelsOf(p));

  for (int round = 0; round < 3; ++round) {
    std::vector<std::vector<std::uint8_t>> together(programs.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < programs.size(); ++k) {
      threads.emplace_back([&, k] { together[k] = PixelsOf(programs[(k + round) % programs.size()]); });
    }
    for (std::thread& t : threads) t.join();
    for (std::size_t k = 0; k < programs.size(); ++k) {
      EXPECT_TRUE(together[k] == alone[(k + round) % programs.size()]) << "program " << k << ", round " << round;
    }
  }
}

}  // namespace
}  // namespace vyr
