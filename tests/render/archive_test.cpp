// SPDX-License-Identifier: MIT
// vyr-render --class with archives and a roster: a platform's "download all" zip read as it
// is, names in the encodings the platforms write, entries that must not run, and the learners
// who handed nothing in.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "archive_reader.h"
#include "class_page.h"
#include "message_language.h"
#include "program_file.h"
#include "roster.h"
#include "run_command.h"
#include "scratch_folder.h"

namespace vyr::render {
namespace {

namespace fs = std::filesystem;

using testing::ReadBytes;

// A zip's entry as a small writer of this test lays it down: stored, with its CRC-32.
struct TZipEntry {
  std::string name;  // the name's bytes as the archive holds them
  std::string data;
  std::uint16_t flags = 0;  // bit 11: the name is UTF-8
  std::uint32_t unixMode = 0100644;
  std::uint32_t declaredSize = 0xFFFFFFFF;  // the size the headers give; the data's own when left
  std::string unicodePath = {};             // an Info-ZIP Unicode path field's UTF-8 name, if any
};

std::uint32_t Crc(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

void Put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string Zip(const std::vector<TZipEntry>& entries) {
  std::string out, directory;
  for (const TZipEntry& e : entries) {
    const std::uint32_t crc = Crc(e.data);
    std::string extra;
    if (!e.unicodePath.empty()) {
      Put16(extra, 0x7075);
      Put16(extra, static_cast<std::uint32_t>(5 + e.unicodePath.size()));
      extra.push_back(1);
      Put32(extra, Crc(e.name));
      extra += e.unicodePath;
    }
    const std::uint32_t size =
        e.declaredSize != 0xFFFFFFFF ? e.declaredSize : static_cast<std::uint32_t>(e.data.size());
    const auto offset = static_cast<std::uint32_t>(out.size());
    Put32(out, 0x04034b50);
    Put16(out, 10);  // version needed
    Put16(out, e.flags);
    Put16(out, 0);     // stored
    Put16(out, 0);     // time
    Put16(out, 0x21);  // date: 1980-01-01
    Put32(out, crc);
    Put32(out, size);
    Put32(out, size);
    Put16(out, static_cast<std::uint32_t>(e.name.size()));
    Put16(out, static_cast<std::uint32_t>(extra.size()));
    out += e.name;
    out += extra;
    out += e.data;

    Put32(directory, 0x02014b50);
    Put16(directory, (3 << 8) | 20);  // made on Unix, so that the mode below counts
    Put16(directory, 10);
    Put16(directory, e.flags);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, 0x21);
    Put32(directory, crc);
    Put32(directory, size);
    Put32(directory, size);
    Put16(directory, static_cast<std::uint32_t>(e.name.size()));
    Put16(directory, static_cast<std::uint32_t>(extra.size()));
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, e.unixMode << 16);
    Put32(directory, offset);
    directory += e.name;
    directory += extra;
  }
  const auto directoryOffset = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, directoryOffset);
  Put16(out, 0);
  return out;
}

// Writes the file, with the folders it lies in.
constexpr auto Spit = testing::WriteBytesMakingFolders;

// report.csv's rows without its header, each as program → status,message.
std::map<std::string, std::string> Rows(const fs::path& report) {
  const std::string text = ReadBytes(report);
  std::map<std::string, std::string> rows;
  std::size_t start = text.find("\r\n") + 2;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    // The fixtures' fields hold no comma, so none is quoted.
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
      const std::size_t comma = line.find(',', from);
      fields.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    fields.resize(std::max<std::size_t>(fields.size(), 6));
    rows[fields[0]] = fields[2] + "," + fields[5];  // the status and the message
  }
  return rows;
}

constexpr std::string_view kDraws = "LINE 10 10 100 100 0\r\n";
constexpr std::string_view kFails = "LINE 10 10\r\n";

testing::TCommandResult RunIn(const fs::path& root, const std::vector<std::string>& arguments) {
  testing::TCommandOptions options;
  options.folder = root.string();
  return testing::RunCommand(VYR_RENDER, arguments, options);
}

// The platforms' encodings and separators, and every entry that must not run.
TEST(ClassArchive, NamesInEachEncodingAndEntriesThatMustNotRun) {
  const testing::TScratchFolder folder;
  const fs::path root = folder.Root();
  Spit(root / "class.zip", Zip({
                               // Windows: code page 932 without the flag, "\" between folders, and "ソ" whose
                               // second byte is "\".
                               {"\x8E\x52\x93\x63\x91\xBE\x98\x59\\\x83\x5C\x83\x89.vyr", std::string(kDraws)},
                               {"sato/\xE7\xB5\xB5.vyr", std::string(kFails), 0x0800},  // UTF-8 with the flag
                               {"suzuki/\xE5\x9B\xB3.vyr", std::string(kDraws)},  // UTF-8 without it, as a Mac writes
                               // A Unicode path field names it, whatever the name's own bytes.
                               {"kimura/\x93\xFA.vyr", std::string(kDraws), 0, 0100644, 0xFFFFFFFF, "kimura/月.vyr"},
                               {"bad\xFF\xFE/x.vyr", std::string(kDraws)},  // neither: escaped
                               {"../evil.vyr", std::string(kDraws)},
                               {"C:\\x.vyr", std::string(kDraws)},
                               {"/abs.vyr", std::string(kDraws)},
                               {"tanaka/link.vyr", "../../../etc/passwd", 0, 0120777},
                               {"tanaka/inner.zip", Zip({{"a.vyr", std::string(kDraws)}})},
                               {"tanaka/notes.txt", "not a program"},
                               {"tanaka/house.vyr.txt", std::string(kDraws)},
                           }));
  const testing::TCommandResult run = RunIn(root, {"--class", "out", "class.zip"});
  EXPECT_EQ(run.status, 1) << run.err;

  const std::map<std::string, std::string> expected = {
      {"class/山田太郎/ソラ.vyr", "ok,"},
      {"class/sato/絵.vyr", "error,設定値が足りません"},
      {"class/suzuki/図.vyr", "ok,"},
      {"class/kimura/月.vyr", "ok,"},
      {"class/bad\xEF\x9F\xBF\xEF\x9F\xBE/x.vyr", "ok,"},
      {"class/../evil.vyr", "skipped,名前に .. があるので、読んでいません"},
      {"class/C:/x.vyr", "skipped,名前にドライブ名があるので、読んでいません"},
      {"class//abs.vyr", "skipped,名前が / で始まるので、読んでいません"},
      {"class/tanaka/link.vyr", "skipped,アーカイブの中のリンクなので、たどっていません"},
      {"class/tanaka/inner.zip", "skipped,アーカイブの中のアーカイブなので、開いていません"},
      {"class/tanaka/house.vyr.txt", "skipped,名前が .vyr で終わっていないので、実行していません"},
  };
  const std::map<std::string, std::string> rows = Rows(root / "out/report.csv");
  EXPECT_EQ(rows.size(), expected.size());
  for (const auto& [program, row] : expected) {
    const auto it = rows.find(program);
    if (it == rows.end()) {
      ADD_FAILURE() << "no row for " << program;
    } else {
      EXPECT_EQ(it->second, row) << program;
    }
  }
  // The pictures lie under OUTDIR by the names read, and nothing went anywhere else.
  for (const char* picture : {"山田太郎/ソラ.png", "sato/絵.png", "suzuki/図.png", "bad%FF%FE/x.png"}) {
    EXPECT_TRUE(fs::is_regular_file(root / "out" / picture)) << picture;
  }
  EXPECT_FALSE(fs::exists(root / "evil.png"));
  EXPECT_FALSE(fs::exists(root / "x.png"));
  EXPECT_FALSE(fs::exists(root / "class"));  // nothing unpacked
}

// A damaged archive gives an unreadable row; the other arguments, and whatever entries of it
// could be read, still run.
TEST(ClassArchive, ATruncatedZipIsUnreadableAndTheOthersRun) {
  const testing::TScratchFolder folder;
  const fs::path root = folder.Root();
  const std::string whole = Zip({{"a.vyr", std::string(kDraws)}, {"b.vyr", std::string(200, 'A') + "\r\n"}});
  Spit(root / "broken.zip", whole.substr(0, whole.size() / 2));
  Spit(root / "garbage.tgz", "this is no archive at all");
  Spit(root / "folder/c.vyr", kDraws);
  const testing::TCommandResult run = RunIn(root, {"--class", "out", "broken.zip", "garbage.tgz", "folder"});
  EXPECT_EQ(run.status, 2) << run.err;
  const std::map<std::string, std::string> rows = Rows(root / "out/report.csv");
  ASSERT_TRUE(rows.contains("folder/c.vyr")) << run.err;
  EXPECT_EQ(rows.at("folder/c.vyr"), "ok,");
  ASSERT_TRUE(rows.contains("garbage.tgz"));
  EXPECT_TRUE(rows.at("garbage.tgz").starts_with("unreadable,アーカイブを読めません"));
  // The first entry lies whole before the cut; whatever else there is, nothing of the
  // archive ran but what could be read, and the damage is a row of its own.
  bool damage = false;
  for (const auto& [program, row] : rows) {
    if (program.starts_with("broken")) damage = damage || row.starts_with("unreadable,");
  }
  EXPECT_TRUE(damage) << run.err;
  EXPECT_NE(run.err.find("cannot read"), std::string::npos);
}

// The same class as a zip (code page 932 names, as Windows writes them) and as a .tar.gz made
// by tar from a folder in UTF-8: the same rows and the same pictures.
TEST(ClassArchive, ATarGzGivesTheRowsAndPicturesOfTheSameZip) {
  const testing::TScratchFolder folder;
  const fs::path root = folder.Root();
  const std::string cp932Yamada = "\x8E\x52\x93\x63\x91\xBE\x98\x59";
  Spit(root / "zip/class.zip", Zip({{cp932Yamada + "\\\x89\xC6.vyr", std::string(kDraws)},
                                    {"sato/b.vyr", std::string(kFails)},
                                    {"sato/c.VYR~", std::string(kDraws)}}));
  Spit(root / "tree/class/山田太郎/家.vyr", kDraws);
  Spit(root / "tree/class/sato/b.vyr", kFails);
  Spit(root / "tree/class/sato/c.VYR~", kDraws);
  const std::string tar = "tar -C '" + (root / "tree/class").string() + "' -czf '" +
                          (root / "tgz/class.tar.gz").string() + "' 山田太郎 sato";
  fs::create_directories(root / "tgz");
  ASSERT_EQ(std::system(tar.c_str()), 0);

  const testing::TCommandResult fromZip = RunIn(root / "zip", {"--class", "out", "class.zip"});
  const testing::TCommandResult fromTar = RunIn(root / "tgz", {"--class", "out", "class.tar.gz"});
  EXPECT_EQ(fromZip.status, 1) << fromZip.err;
  EXPECT_EQ(fromTar.status, 1) << fromTar.err;
  EXPECT_EQ(ReadBytes(root / "zip/out/report.csv"), ReadBytes(root / "tgz/out/report.csv"));
  EXPECT_EQ(Rows(root / "zip/out/report.csv").size(), 3u);
  for (const char* picture : {"山田太郎/家.png", "sato/b.png"}) {
    EXPECT_EQ(ReadBytes(root / "zip/out" / picture), ReadBytes(root / "tgz/out" / picture)) << picture;
  }
}

// One rule for a folder's program and an archive's: what the editor would not open is not run.
TEST(ClassArchive, AProgramLargerThanTheEditorOpensIsUnreadable) {
  const testing::TScratchFolder folder;
  const fs::path root = folder.Root();
  const std::string tooMany(kProgramCharacterLimit + 1, 'A');
  const std::string tooWide = "REM " + std::string(kProgramLineLimit, 'A') + "\r\n";
  Spit(root / "class/many.vyr", tooMany);
  Spit(root / "class/ok.vyr", kDraws);
  Spit(root / "more.zip", Zip({{"wide.vyr", tooWide}, {"ok.vyr", std::string(kDraws)}}));
  const testing::TCommandResult run = RunIn(root, {"--class", "out", "class", "more.zip"});
  EXPECT_EQ(run.status, 2) << run.err;
  const std::map<std::string, std::string> rows = Rows(root / "out/report.csv");
  EXPECT_EQ(rows.at("class/many.vyr"), "unreadable,エディターで開ける大きさを超えています");
  EXPECT_EQ(rows.at("more/wide.vyr"), "unreadable,エディターで開ける大きさを超えています");
  EXPECT_EQ(rows.at("class/ok.vyr"), "ok,");
  EXPECT_EQ(rows.at("more/ok.vyr"), "ok,");

  // The limit itself fits: lines of 1 023 letters and a line end, 1 024 characters each.
  std::string most;
  for (std::size_t k = 0; k < kProgramCharacterLimit / 1024; ++k) most.append(1023, 'A').append("\n");
  EXPECT_TRUE(FitsTheEditor(most));
  EXPECT_FALSE(FitsTheEditor(most + "A"));
  EXPECT_TRUE(FitsTheEditor("REM " + std::string(kProgramLineLimit - 4, 'A') + "\r\nREM"));
  EXPECT_FALSE(FitsTheEditor(tooWide));
}

TEST(ClassArchive, AnArchiveThatWouldUnpackToMoreThanTheLimitIsRefusedBeforeAnythingRuns) {
  const testing::TScratchFolder folder;
  const fs::path root = folder.Root();
  TZipEntry huge{"big.bin", std::string(16, 'x')};
  huge.declaredSize = 0xF0000000;  // the headers' word for it; the data is cut short
  Spit(root / "class.zip", Zip({{"a.vyr", std::string(kDraws)}, huge}));
  const testing::TCommandResult run = RunIn(root, {"--class", "out", "class.zip"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("would unpack to more than 1024 MiB"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(root / "out"));
}

TEST(ClassArchive, ArchiveNamesInAnyCase) {
  for (const char* yes : {"a.zip", "A.ZIP", "c.tar", "c.Tar.Gz", "d.tgz", "x/y.TGZ"})
    EXPECT_TRUE(IsArchiveName(yes)) << yes;
  for (const char* no : {"zip", ".zip", "a.gz", "a.tar.bz2", "a.vyr", "a.zip.txt"})
    EXPECT_FALSE(IsArchiveName(no)) << no;
  EXPECT_EQ(ArchiveFolder("dl/class.tar.gz"), "dl/class");
  EXPECT_EQ(ArchiveFolder("Class.ZIP"), "Class");
}

TEST(ClassRoster, LearnersMatchFoldersAndFileNamesAsThePlatformsWriteThem) {
  // A byte-order mark, blank lines and a line of blanks, names with and without blanks.
  const TRoster roster =
      TRoster::FromBytes("\xEF\xBB\xBF山田太郎\r\n\r\n山田\r\n佐藤 花子\n　 \nSuzuki\nSUZUKI\n欠席 次郎\n");
  ASSERT_EQ(roster.Lines(),
            (std::vector<std::string>{"山田太郎", "山田", "佐藤 花子", "Suzuki", "SUZUKI", "欠席 次郎"}));
  const struct {
    const char* name;
    std::vector<std::size_t> learners;
  } cases[] = {
      {"山田 太郎_12345_assignsubmission_file_", {0}},  // the longest name wins over 山田
      {"山田　太郎", {0}},
      {"山田_4", {1}},
      {"山田花子", {}},  // 山田 not followed by "_" or a blank
      {"佐藤花子_house", {2}},
      {"佐藤　花子 絵", {2}},
      {"ＳＵＺＵＫＩ", {3, 4}},  // a tie
      {"stranger", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(roster.Match(c.name), c.learners) << c.name;
  // Code page 932, as a roster saved by a Windows spreadsheet is.
  const TRoster cp932 = TRoster::FromBytes("\x8E\x52\x93\x63\x91\xBE\x98\x59\r\n");
  EXPECT_EQ(cp932.Lines(), std::vector<std::string>{"山田太郎"});
  EXPECT_EQ(RosterKey("Ｙａｍａｄａ　Taro"), "yamadataro");
}

// A Moodle zip (a folder per learner), a flat download (a prefix per learner), and one learner
// who handed nothing in.
TEST(ClassRoster, EachCardNamesItsLearnerAndEachMissingLearnerHasARow) {
  const testing::TScratchFolder folder;
  const fs::path root = folder.Root();
  Spit(root / "class.zip", Zip({{"山田 太郎_12345_assignsubmission_file_/house.vyr", std::string(kDraws), 0x0800},
                                {"佐藤　花子_flower.vyr", std::string(kFails), 0x0800},
                                {"stranger.vyr", std::string(kDraws)}}));
  Spit(root / "roster.txt", "山田太郎\r\n佐藤 花子\r\n\r\n欠席 次郎\r\n");
  const testing::TCommandResult run = RunIn(root, {"--class", "out", "--roster", "roster.txt", "class.zip"});
  EXPECT_EQ(run.status, 1) << run.err;  // the error; the missing learner changes nothing
  const std::map<std::string, std::string> rows = Rows(root / "out/report.csv");
  EXPECT_EQ(rows.at("欠席 次郎"), "missing,提出がありません");
  EXPECT_EQ(rows.size(), 4u);
  EXPECT_NE(run.err.find("1 missing"), std::string::npos) << run.err;
  const std::string page = ReadBytes(root / "out/index.html");
  for (const char* mark : {"<p class=\"learner\">名簿：山田太郎</p>", "<p class=\"learner\">名簿：佐藤 花子</p>",
                           "<p class=\"learner\">名簿：欠席 次郎</p>", "<p class=\"learner nobody\">",
                           "<span class=\"word\">未提出</span>"}) {
    EXPECT_NE(page.find(mark), std::string::npos) << mark;
  }
  // A roster that cannot be read stops the run before anything runs.
  const testing::TCommandResult noRoster = RunIn(root, {"--class", "out2", "--roster", "gone.txt", "class.zip"});
  EXPECT_EQ(noRoster.status, 2);
  EXPECT_NE(noRoster.err.find("cannot read the roster 'gone.txt'"), std::string::npos) << noRoster.err;
  EXPECT_FALSE(fs::exists(root / "out2"));
  // Without --roster nothing of it shows.
  const testing::TCommandResult plain = RunIn(root, {"--class", "out", "class.zip"});
  EXPECT_EQ(plain.status, 1) << plain.err;
  EXPECT_EQ(ReadBytes(root / "out/index.html").find("class=\"learner"), std::string::npos);
  EXPECT_EQ(Rows(root / "out/report.csv").size(), 3u);
}

TEST(ClassHelp, InJapaneseWhenTheLocaleIsJapanese) {
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    bool japanese;
  } cases[] = {
      {"ja_JP.UTF-8", "", "", true},   {"C", "ja_JP.UTF-8", "ja_JP", false},
      {"", "ja", "en_US.UTF-8", true}, {"", "", "ja_JP.eucJP", true},
      {"", "", "jam", false},          {"", "", "", false},
  };
  for (const auto& c : cases) {
    setenv("LC_ALL", c.lcAll, 1);
    setenv("LC_MESSAGES", c.lcMessages, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(JapaneseMessages(), c.japanese) << c.lcAll << "/" << c.lcMessages << "/" << c.lang;
    const testing::TCommandResult help = testing::RunCommand(VYR_RENDER, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.starts_with("使い方: vyr-render"), c.japanese) << help.out.substr(0, 40);
    EXPECT_EQ(help.out.find("--roster") != std::string::npos, true);
  }
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
}

}  // namespace
}  // namespace vyr::render
