// SPDX-License-Identifier: MIT
// Basic types shared by the interpreter, the files and the programs built on them.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace vyr {

// A colour laid out as $00BBGGRR: red in the low byte.
using TColor = std::uint32_t;

constexpr TColor MakeColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return TColor{red} | (TColor{green} << 8) | (TColor{blue} << 16);
}
constexpr std::uint8_t RedOf(TColor c) { return c & 0xFF; }
constexpr std::uint8_t GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr std::uint8_t BlueOf(TColor c) { return (c >> 16) & 0xFF; }

// The picture of a program: columns 0..640, rows 0..480 (row 0 at the top).
constexpr int kPictureWidth = 641;
constexpr int kPictureHeight = 481;

// The most numeric arguments a statement takes (ARC has six), and the arguments of one
// statement as the parser gives them to its primitive.
inline constexpr int kMaxArgCount = 6;
using TValues = std::array<std::int32_t, kMaxArgCount>;

// Every failure that is not an error of the language: a file that cannot be opened,
// created or written, an encoder error, a missing font. The message is UTF-8 and is
// shown to the user as it stands. Where a system call failed, the error also carries the
// errno it gave, taken where the call failed, so that the reason need not be guessed later.
class TVyrError : public std::runtime_error {
 public:
  explicit TVyrError(const std::string& message, int systemCode = 0)
      : std::runtime_error(message), systemCode_(systemCode) {}
  // The errno of the system call that failed, or 0 where the failure has no system cause.
  int SystemCode() const { return systemCode_; }

 private:
  int systemCode_;
};

}  // namespace vyr
