// SPDX-License-Identifier: MIT
#include "font_memory.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace vyr {
namespace {

using testing::ReadBytes;
using testing::TScratchFolder;
using testing::WriteBytes;

// A configuration of two files in a folder, a font folder and a place still missing, as
// fontconfig's answer would come from.
struct TSetting {
  TScratchFolder scratch;
  TScratchFolder cache;
  std::string memory = cache / "vyr";
  std::string config = scratch / "fonts.conf";
  std::string fonts = scratch / "fonts";
  std::string face = scratch / "fonts/face.ttf";
  std::string missing = scratch / "user.conf";
  std::vector<std::string> watched{config, fonts, face, missing, scratch.Root()};

  TSetting() {
    WriteBytes(config, "<fontconfig/>");
    std::filesystem::create_directory(fonts);
    WriteBytes(face, "face");
  }
  // Asked after every file above was made: the answer is the one they give.
  void Remember(std::string_view key = "key") const {
    RememberFontFile(memory, key, {face, 2}, watched, std::time(nullptr) + 10);
  }
};

TEST(FontMemoryTest, TheKeptFaceIsTakenWhileNothingItCameFromChanged) {
  const TSetting s;
  s.Remember();
  const std::optional<TFontFile> recalled = RecalledFontFile(s.memory, "key");
  ASSERT_TRUE(recalled);
  EXPECT_EQ(recalled->path, s.face);
  EXPECT_EQ(recalled->index, 2);
  EXPECT_TRUE(RecalledFontFile(s.memory, "key"));  // taken as often as asked
}

// Each change to what the answer came from makes the next run ask fontconfig again.
TEST(FontMemoryTest, AnyChangeToWhatTheAnswerCameFromForgetsIt) {
  const struct {
    const char* change;
    std::function<void(const TSetting&)> make;
  } cases[] = {
      {"the configuration rewritten", [](const TSetting& s) { WriteBytes(s.config, "<fontconfig></fontconfig>"); }},
      {"a missing place made", [](const TSetting& s) { WriteBytes(s.missing, "<fontconfig/>"); }},
      {"a font added to the folder", [](const TSetting& s) { WriteBytes(s.fonts + "/other.ttf", "other"); }},
      {"the face removed", [](const TSetting& s) { std::filesystem::remove(s.face); }},
      {"the face replaced by a link",
       [](const TSetting& s) {
         std::filesystem::rename(s.face, s.fonts + "/real.ttf");
         std::filesystem::create_symlink(s.fonts + "/real.ttf", s.face);
       }},
  };
  for (const auto& c : cases) {
    const TSetting s;
    s.Remember();
    c.make(s);
    EXPECT_FALSE(RecalledFontFile(s.memory, "key")) << c.change;
  }
}

TEST(FontMemoryTest, AnswersForOtherKeysAreKeptApart) {
  const TSetting s;
  s.Remember("tests");
  EXPECT_FALSE(RecalledFontFile(s.memory, "system"));
  RememberFontFile(s.memory, "system", {s.config, 0}, s.watched, std::time(nullptr) + 10);
  EXPECT_EQ(RecalledFontFile(s.memory, "tests").value_or(TFontFile{}).path, s.face);
  EXPECT_EQ(RecalledFontFile(s.memory, "system").value_or(TFontFile{}).path, s.config);
}

// A place that changed while fontconfig was being asked may not be in its answer.
TEST(FontMemoryTest, NothingIsKeptWhenAPlaceChangedAfterTheQuestion) {
  const TSetting s;
  RememberFontFile(s.memory, "key", {s.face, 0}, s.watched, std::time(nullptr) - 60);
  EXPECT_FALSE(RecalledFontFile(s.memory, "key"));
  EXPECT_FALSE(std::filesystem::exists(s.memory) && !std::filesystem::is_empty(s.memory));
}

// Whatever lies in the memory's file, a run takes a whole answer or asks again.
TEST(FontMemoryTest, ADamagedMemoryIsNoAnswer) {
  const TSetting s;
  s.Remember();
  ASSERT_EQ(std::distance(std::filesystem::directory_iterator(s.memory), {}), 1);
  const std::string file = std::filesystem::directory_iterator(s.memory)->path();
  const std::string whole = ReadBytes(file);
  const std::string damaged[] = {
      "",
      whole.substr(0, whole.size() - 4),                      // cut short
      whole + "more\n",                                       // something after the end
      "vyr picture face 2" + whole.substr(whole.find('\n')),  // another form
      std::string(whole).replace(whole.find("\n2\t") + 1, 1, "x"),
      std::string(whole).replace(whole.find("\n2\t") + 1, 1, "-1"),
      std::string(whole).replace(whole.find("\nkey\t") + 5, 3, "kez"),
  };
  for (const std::string& bytes : damaged) {
    WriteBytes(file, bytes);
    EXPECT_FALSE(RecalledFontFile(s.memory, "key")) << bytes;
  }
  WriteBytes(file, whole);
  EXPECT_TRUE(RecalledFontFile(s.memory, "key"));
}

TEST(FontMemoryTest, NamesThatCannotBeWrittenDownAreNotKept) {
  const TSetting s;
  RememberFontFile(s.memory, "a\nkey", {s.face, 0}, s.watched, std::time(nullptr) + 10);
  EXPECT_FALSE(RecalledFontFile(s.memory, "a\nkey"));
  const std::vector<std::string> tabbed{s.scratch / "a\tname"};
  RememberFontFile(s.memory, "key", {s.face, 0}, tabbed, std::time(nullptr) + 10);
  EXPECT_FALSE(RecalledFontFile(s.memory, "key"));
  EXPECT_FALSE(RecalledFontFile("", "key"));
}

}  // namespace
}  // namespace vyr
