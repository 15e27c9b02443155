// SPDX-License-Identifier: MIT
#include "names.h"

#include <gtest/gtest.h>

#include <string>

namespace vyr {
namespace {

// Each row gives a name, the extension to apply to it, and the name the rule must give back.
struct TExtensionCase {
  const char* name;
  const char* extension;
  const char* expected;
};

// Only the exact trailing bytes count, case and dot included: "house.VYR" and "pic.JPG" gain
// another extension, "vyr" without its dot becomes "vyr.vyr", and "x.vyr." with a trailing dot
// gets ".vyr" after its dot.
TEST(ApplyExtensionRule, AppendsUnlessTheLastBytesAreTheExtension) {
  const TExtensionCase cases[] = {
      {"house", ".vyr", "house.vyr"},
      {"house.vyr", ".vyr", "house.vyr"},
      {"house.VYR", ".vyr", "house.VYR.vyr"},
      {"house.Vyr", ".vyr", "house.Vyr.vyr"},
      {"ab", ".vyr", "ab.vyr"},
      {"", ".vyr", ".vyr"},
      {"vyr", ".vyr", "vyr.vyr"},
      {".vyr", ".vyr", ".vyr"},
      {"x.vyr.", ".vyr", "x.vyr..vyr"},
      {"C:\\work\\house", ".vyr", "C:\\work\\house.vyr"},
      {"/home/me/house.vyr", ".vyr", "/home/me/house.vyr"},
      {"pic", ".bmp", "pic.bmp"},
      {"pic.bmp", ".bmp", "pic.bmp"},
      {"pic.BMP", ".bmp", "pic.BMP.bmp"},
      {"pic", ".jpg", "pic.jpg"},
      {"pic.jpeg", ".jpg", "pic.jpeg.jpg"},
      {"pic.JPG", ".jpg", "pic.JPG.jpg"},
      {"絵.jpg", ".jpg", "絵.jpg"},
  };
  for (const TExtensionCase& c : cases) {
    // The quoted name streamed after the check tells which row failed.
    EXPECT_EQ(ApplyExtensionRule(c.name, c.extension), c.expected) << '"' << c.name << '"';
  }
}

struct TBaseNameCase {
  const char* path;
  const char* expected;
};

// A slash, a backslash and the drive colon all end a folder part, and only the last dot of the
// last part starts the extension: "my.house.vyr" keeps "my.house", "/home/me.d/plan" gives "plan",
// and a last part that is only ".vyr" gives "".
TEST(BaseName, IsTheLastPartWithoutItsExtension) {
  const TBaseNameCase cases[] = {
      {"C:\\work\\house.vyr", "house"},
      {"C:\\work\\my.house.vyr", "my.house"},
      {"C:\\work\\plan", "plan"},
      {"D:\\x\\boat.vyr", "boat"},
      {"C:house.vyr", "house"},
      {"plan", "plan"},
      {"house.vyr", "house"},
      {"/home/me/house.vyr", "house"},
      {"/home/me.d/plan", "plan"},
      {"work/sub\\house.vyr", "house"},
      {"/home/me/.vyr", ""},
      {"/home/me/", ""},
      {"house.", "house"},
      {"", ""},
      {"/home/me/家.vyr", "家"},
  };
  for (const TBaseNameCase& c : cases) {
    EXPECT_EQ(BaseName(c.path), c.expected) << '"' << c.path << '"';
  }
}

}  // namespace
}  // namespace vyr
