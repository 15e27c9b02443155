// SPDX-License-Identifier: MIT
// vyr-render: runs drawing programs without a window and saves the picture.
//
//   vyr-render [-o PICTURE] [--listing FILE] PROGRAM...
//   vyr-render --class OUTDIR [--jobs N] [--format png|bmp|jpg] [--errors-first] [--roster FILE]
//              [--reference MODEL [--tolerance N] [--sort closeness]] [--print-one-per-page]
//              PROGRAM|FOLDER|ARCHIVE...
//
// The first form runs the programs in turn on one picture, one error window and one graphics
// window, as if each were opened and run in one session of the editor. The second runs every
// program of a class on its own and writes a picture for each, a report and a page.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "class_mode.h"
#include "file_messages.h"
#include "files.h"
#include "lang.h"
#include "message_language.h"

namespace {

using vyr::TVyrError;

// The three exit statuses of the first form. Usage errors and unreadable or unwritable files leave
// as a thrown TVyrError that main turns into kExitFailure; class mode returns whatever RunClass
// gives.
constexpr int kExitClean = 0;
constexpr int kExitErrorShown = 1;
constexpr int kExitFailure = 2;

// The format words as the help and the messages give them: the class mode's default first.
std::vector<std::string> FormatWords() {
  // The default is read from a default-built TClassOptions, so the help and the messages follow
  // that default without naming it here. It is found again in the table by address, so it is
  // listed once, and the other words keep the table's order.
  const vyr::TPictureFormat* byDefault = vyr::render::TClassOptions{}.format;
  std::vector<std::string> words{std::string(byDefault->word)};
  for (const vyr::TPictureFormat& format : vyr::kPictureFormats) {
    if (&format != byDefault) words.emplace_back(format.word);
  }
  return words;
}

// Every extension of every format in table order, with empty ones dropped, for the -o help and for
// the message when a picture's format cannot be told.
std::vector<std::string> PictureExtensions() {
  std::vector<std::string> extensions;
  for (const vyr::TPictureFormat& format : vyr::kPictureFormats) {
    for (const std::string_view extension : format.extensions) {
      if (!extension.empty()) extensions.emplace_back(extension);
    }
  }
  return extensions;
}

// The items with one separator between each two, and another before the last.
std::string Joined(const std::vector<std::string>& items, std::string_view between, std::string_view beforeLast) {
  // With items {a, b, c}, ", " and " or ": k=1 adds ", ", and k=2 meets k+1 == 3 and adds " or ",
  // which gives "a, b or c". Two items give "a or b", one gives it alone, and none gives an empty
  // string.
  std::string text;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) text += k + 1 == items.size() ? beforeLast : between;
    text += items[k];
  }
  return text;
}

// "a, b or c"
std::string OneOf(const std::vector<std::string>& items) { return Joined(items, ", ", " or "); }

std::string UsageText() {
  // FormatWords always holds at least the default, so front() below has an element. The "|" choice
  // is built before the default is marked, so the synopsis shows bare words and only the --format
  // line says "(default)".
  std::vector<std::string> words = FormatWords();
  const std::string choice = Joined(words, "|", "|");
  words.front() += " (default)";
  return "usage: vyr-render [-o PICTURE] [--listing FILE] PROGRAM...\n"
         "       vyr-render --class OUTDIR [--jobs N] [--format " +
         choice +
         "] [--errors-first] [--roster FILE]\n"
         "                  [--reference MODEL [--tolerance N] [--sort closeness]] [--print-one-per-page]\n"
         "                  PROGRAM|FOLDER|ARCHIVE...\n"
         "\n"
         "Runs each PROGRAM (a path, or - for standard input) in turn on one shared picture,\n"
         "as one press of the run command each, and prints the error window's lines to\n"
         "standard error after every run that shows it.\n"
         "\n"
         "  -o, --output PICTURE  save the picture after the last run: " +
         OneOf(PictureExtensions()) +
         "\n"
         "      --listing FILE    write the last program's listing as its run normalised it\n"
         "      --help            show this help\n"
         "      --version         show the version\n"
         "\n"
         "Exit status: 0 when the last run showed no error, 1 when it did, 2 for a usage error\n"
         "or a file that cannot be read or written.\n"
         "\n"
         "Class mode (--class): runs every program of a class on its own, as if vyr had just been\n"
         "started, the file opened and the run command chosen once, and saves its picture in OUTDIR.\n"
         "A FOLDER stands for every file under it, at any depth, whose name ends in .vyr (any case),\n"
         "in natural order (learner2 before learner10); links to folders are not followed.\n"
         "An ARCHIVE (.zip, .tar, .tar.gz, .tgz, any case) stands for its entries in the same way,\n"
         "as a folder named by its stem (class.zip as class/), read without unpacking; links,\n"
         "devices, archives inside it and names that would lead out of it are skipped, and an\n"
         "archive that would unpack to more than 1 GiB is refused before anything runs. A program\n"
         "larger than the editor opens is unreadable.\n"
         "\n"
         "      --class OUTDIR    the folder for the pictures, report.csv and index.html: new, empty\n"
         "                        or an earlier class output, which is replaced whole (the\n"
         "                        teacher's own files stay; changed ones are kept under a new\n"
         "                        name). The output is made beside it: its parent must be\n"
         "                        writable. Each picture's path is the program's below the\n"
         "                        deepest folder that holds all the programs, with the format's\n"
         "                        extension in place of .vyr\n"
         "      --jobs N          run N programs at once (default: the number of processors); the\n"
         "                        files written are the same whatever N\n"
         "      --format FORMAT   " +
         OneOf(words) +
         "\n"
         "      --errors-first    show the programs with an error or a failure first on the page\n"
         "      --roster FILE     the class's learners, one a line (UTF-8, else code page 932): each\n"
         "                        card names its learner, matched by top-level folder or file name\n"
         "                        (blanks, case and full-width letters aside; a name followed by _\n"
         "                        or a blank matches too), and each learner with no program gets a\n"
         "                        row and a card of status missing\n"
         "      --print-one-per-page\n"
         "                        print the page with each program's card on a sheet of\n"
         "                        its own (the page's switch for it starts on)\n"
         "      --reference MODEL the model answer: a .vyr program, run as the class's are (one that\n"
         "                        shows an error is refused; under a FOLDER it is not also a\n"
         "                        learner's), or its picture of 641 x 481 as a PNG (RGB or RGBA,\n"
         "                        the alpha left out) or a 24-bit BMP; not a JPEG, whose pixels\n"
         "                        are not exact. Each picture is compared with it pixel by pixel\n"
         "                        and given NAME.diff.png beside it; OUTDIR gets model.png\n"
         "      --tolerance N     a picture matches the model when at most N pixels differ\n"
         "                        (default 0)\n"
         "      --sort closeness  order the cards by differing pixels, fewest first, the entries\n"
         "                        that did not run last (with --errors-first, within each part)\n"
         "\n"
         "report.csv (UTF-8 with a byte-order mark, CRLF) has one row per program:\n"
         "program,picture,status,lines,error_line,message,differing_pixels,matches,same_picture,\n"
         "same_listing, the status being ok, error (the run showed an error), empty (nothing drawn),\n"
         "unreadable (the program, folder or archive could not be read), skipped (a link to a folder,\n"
         "a misnamed .vyr.txt, an archive's link), outside (a link out of the programs' folder),\n"
         "failed (its picture could not be written) or missing (a learner of the roster with no\n"
         "program). differing_pixels and matches (yes or no) are given with --reference for a\n"
         "program that ran; same_picture and same_listing number the groups of programs with the\n"
         "same picture, or the same listing once REM lines are left out (a hint, not a verdict;\n"
         "empty pictures, and pictures and listings equal to the model's, are in none). index.html\n"
         "shows every picture with its path, status, error line and listing, and needs nothing but\n"
         "the pictures beside it. -, -o and --listing cannot be used with --class. Exit status: 2\n"
         "for a usage error, or when a program could not be read or a picture, the report or the\n"
         "page could not be written (each named on standard error; the others are still done);\n"
         "else 1 when some program showed an error; else 0. Missing learners do not change it.\n";
}

// Built exactly as UsageText, with "、" for both separators because the Japanese text has no "or"
// before the last item.
std::string JapaneseUsageText() {
  std::vector<std::string> words = FormatWords();
  const std::string choice = Joined(words, "|", "|");
  words.front() += "（既定）";
  return "使い方: vyr-render [-o 絵] [--listing ファイル] プログラム...\n"
         "        vyr-render --class 出力フォルダー [--jobs N] [--format " +
         choice +
         "] [--errors-first]\n"
         "                   [--roster ファイル] [--reference 手本 [--tolerance N] [--sort closeness]]\n"
         "                   [--print-one-per-page] プログラム|フォルダー|アーカイブ...\n"
         "\n"
         "プログラム（パス、または標準入力の -）を順に、一枚の絵の上で、一つずつ実行の\n"
         "コマンドを一度選んだように実行し、エラーウィンドウが出た実行のあとに、その行を\n"
         "標準エラーに書きます。\n"
         "\n"
         "  -o, --output 絵       最後の実行のあとに絵を保存します: " +
         Joined(PictureExtensions(), "、", "、") +
         "\n"
         "      --listing ファイル 最後のプログラムのリストを、実行で整えられたとおりに書きます\n"
         "      --help            この説明を表示します\n"
         "      --version         版を表示します\n"
         "\n"
         "終了コード: 最後の実行でエラーが出なければ 0、出れば 1、使い方の誤りや読み書き\n"
         "できないファイルは 2 です。\n"
         "\n"
         "クラスモード（--class）: クラスのプログラムを一つずつ、vyr を起動してファイルを開き\n"
         "実行のコマンドを一度選んだように実行し、絵を出力フォルダーに保存します。\n"
         "フォルダーは、その下の（どの深さでも）名前が .vyr（大文字小文字を問わず）で終わる\n"
         "ファイルすべてを、自然な順（learner2 が learner10 の前）で表します。フォルダーへの\n"
         "リンクはたどりません。アーカイブ（.zip、.tar、.tar.gz、.tgz、大文字小文字を問わず）\n"
         "は、その語幹の名前のフォルダー（class.zip なら class/）として、展開せずに同じように\n"
         "読みます。中のリンク、特殊なファイル、アーカイブ、外を指す名前は実行せず、展開すると\n"
         "1 GiB を超えるアーカイブは、何も実行する前に断ります。エディターで開ける大きさを\n"
         "超えるプログラムは読めないものとします。\n"
         "\n"
         "      --class 出力フォルダー\n"
         "                        絵、report.csv、index.html を置くフォルダー: 新しいもの、空の\n"
         "                        もの、または前のクラスの出力で、まるごと置き換えます（先生の\n"
         "                        ファイルは残り、書き換えられたものは別の名前で残します）。\n"
         "                        出力はその隣に作るので、上のフォルダーに書き込めることが\n"
         "                        必要です。絵のパスは、すべてのプログラムを含むいちばん深い\n"
         "                        フォルダーから下のプログラムのパスで、.vyr を形式の拡張子に\n"
         "                        替えたものです\n"
         "      --jobs N          N 本のプログラムを同時に実行します（既定: プロセッサーの数）。\n"
         "                        書くファイルは N によらず同じです\n"
         "      --format 形式     " +
         Joined(words, "、", "、") +
         "\n"
         "      --errors-first    エラーや失敗のあったプログラムをページの先に出します\n"
         "      --roster ファイル クラスの名簿（一行に一人、UTF-8 またはコードページ 932）: 各カード\n"
         "                        にその人の名前を出します。いちばん上のフォルダーかファイルの名前\n"
         "                        で（空白、大文字小文字、全角半角を問わず。名前のあとに _ か空白\n"
         "                        が続くものも）照らし合わせ、プログラムのない人には、状態\n"
         "                        missing（未提出）の行とカードを作ります\n"
         "      --reference 手本  手本: クラスのものと同じように実行する .vyr プログラム（エラーの\n"
         "                        出るものは断ります。フォルダーの中にあっても生徒のものとはしま\n"
         "                        せん）、または 641 x 481 の絵の PNG（RGB か RGBA、透明度は使いま\n"
         "                        せん）か 24 ビットの BMP。画素が正確でない JPEG は使えません。\n"
         "                        どの絵も画素ごとに比べ、隣に 名前.diff.png を作ります。出力\n"
         "                        フォルダーには model.png を置きます\n"
         "      --tolerance N     違う画素が N 個までなら手本に一致とします（既定 0）\n"
         "      --sort closeness  カードを手本と違う画素の少ない順に並べ、実行しなかったものを\n"
         "                        最後にします（--errors-first があれば、その分けた中で）\n"
         "      --print-one-per-page\n"
         "                        ページを印刷すると、カードが一枚ずつの紙に分かれます（ページの\n"
         "                        そのためのスイッチが初めから入っています）\n"
         "\n"
         "report.csv（バイト順マーク付き UTF-8、CRLF）は、プログラムごとに一行です:\n"
         "program,picture,status,lines,error_line,message,differing_pixels,matches,\n"
         "same_picture,same_listing。状態は ok、error（実行でエラーが\n"
         "出た）、empty（何も描かれていない）、unreadable（プログラム、フォルダー、アーカイブを\n"
         "読めない）、skipped（フォルダーへのリンク、名前の誤った .vyr.txt、アーカイブの中の\n"
         "リンクなど）、outside（プログラムのフォルダーの外へのリンク）、failed（絵を書けない）、\n"
         "missing（名簿の人でプログラムがない）のどれかです。differing_pixels と matches（yes\n"
         "か no）は --reference のとき実行したプログラムに付きます。same_picture と\n"
         "same_listing は、絵が同じ、または REM の行を除いたリストが同じプログラムの組の番号\n"
         "です（写したという判定ではなく手がかりです。白紙の絵と、手本と同じ絵やリストは組に\n"
         "入りません）。index.html はどの絵もパス、状態、\n"
         "エラーの行、リストとともに見せ、隣の絵のほかに何も要りません。-、-o、--listing は\n"
         "--class と使えません。終了コード: 使い方の誤り、またはプログラムを読めない、絵、\n"
         "報告、ページを書けないとき（それぞれ標準エラーに書き、ほかは最後まで行います）は 2、\n"
         "でなければ、エラーの出たプログラムがあれば 1、なければ 0 です。未提出の人は終了\n"
         "コードを変えません。\n";
}

// picture, format and listing belong to the first form only; klass collects the class mode's
// settings and is handed whole to RunClass. format stays null unless -o was given and its
// extension was recognised.
struct TOptions {
  std::string picture;
  const vyr::TPictureFormat* format = nullptr;  // the picture's, once it is known
  std::string listing;
  std::vector<std::string> programs;
  bool classMode = false;
  vyr::render::TClassOptions klass;
};

// Every usage error carries the help hint and ends in main with exit status 2.
TVyrError Usage(const std::string& message) { return TVyrError(message + "\nTry 'vyr-render --help'."); }

// A whole number of at least 1, in decimal digits only.
int JobsOf(const std::string& text) {
  // n is checked before each multiply, so it is at most 100000 when it grows, and n*10+9 stays far
  // inside int. Accepted values: "999999" (after 5 digits n=99999, then 999999); "1000009" (after
  // 6 digits n=100000, which is not over the cap). Refused: "10000000" (after 7 digits n=1000000 >
  // 100000). Leading zeros pass ("0005" is 5); "0", "", "+5" and "-1" fail.
  int n = 0;
  bool ok = !text.empty();
  for (const char c : text) {
    if (c < '0' || c > '9' || n > 100000) {
      ok = false;
      break;
    }
    n = n * 10 + (c - '0');
  }
  if (!ok || n < 1) throw Usage("--jobs needs a whole number of at least 1, not '" + text + "'");
  return n;
}

// A whole number of at least 0 and at most the pixels of a picture, in decimal digits only.
int ToleranceOf(const std::string& text) {
  // The same cap-before-multiply pattern as JobsOf, here against the picture's pixel count. The
  // check inside the loop stops growth once n is past kMost, and the check after it catches the
  // last digit that pushed n over. "0" and leading zeros are accepted.
  constexpr int kMost = vyr::kPictureWidth * vyr::kPictureHeight;
  int n = 0;
  bool ok = !text.empty();
  for (const char c : text) {
    if (c < '0' || c > '9' || n > kMost) {
      ok = false;
      break;
    }
    n = n * 10 + (c - '0');
  }
  if (!ok || n > kMost) {
    throw Usage("--tolerance needs a number of pixels from 0 to " + std::to_string(kMost) + ", not '" + text + "'");
  }
  return n;
}

// False when --help or --version was answered and nothing is to be run.
bool ParseOptions(int argc, char** argv, TOptions& o) {
  // classOnly and classOption remember the last class-only option seen, so the first form can name
  // it in its error. toleranceGiven is separate because a given 0 cannot be told from the default.
  bool optionsEnd = false;
  bool classOnly = false;  // an option of the class mode was given
  bool toleranceGiven = false;
  std::string classOption;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The value when arg is the option NAME, or its short form: the next argument after either
    // alone, else what follows NAME= or the short form (-oVALUE). Nothing for another option.
    auto valueOf = [&](std::string_view name, std::string_view shortName = {}) -> std::optional<std::string> {
      if (arg == name || (!shortName.empty() && arg == shortName)) {
        if (i + 1 >= argc) throw Usage("option " + arg + " needs a value");
        return argv[++i];
      }
      if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
        return arg.substr(name.size() + 1);
      }
      if (!shortName.empty() && arg.starts_with(shortName)) return arg.substr(shortName.size());
      return std::nullopt;
    };
    // Empty arguments, "-" and anything not starting with '-' are programs. After "--", every
    // argument is, even "--help".
    if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
      o.programs.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help") {
      // The help's language follows JapaneseMessages. Returning false makes Run exit 0 without
      // running anything.
      std::cout << (vyr::JapaneseMessages() ? JapaneseUsageText() : UsageText());
      return false;
    } else if (arg == "--version") {
      // VYR_VERSION is pasted in as a string literal beside the others, so it must be defined as
      // one at build time.
      std::cout << "vyr-render " VYR_VERSION "\n";
      return false;
    } else if (auto picture = valueOf("--output", "-o")) {
      o.picture = *picture;
    } else if (auto listing = valueOf("--listing")) {
      o.listing = *listing;
    } else if (auto outdir = valueOf("--class")) {
      o.klass.outdir = *outdir;
      // "--class=" yields an empty value through the NAME= form, which is refused here.
      if (o.klass.outdir.empty()) throw Usage("--class needs a folder name");
      o.classMode = true;
    } else if (auto jobs = valueOf("--jobs")) {
      o.klass.jobs = JobsOf(*jobs);
      // The comma operator sets both the flag and the name to report.
      classOnly = true, classOption = "--jobs";
    } else if (auto word = valueOf("--format")) {
      // A null result means the word matched no format, and the error lists the accepted words.
      o.klass.format = vyr::PictureFormatOfWord(*word);
      if (o.klass.format == nullptr) throw Usage("--format takes " + OneOf(FormatWords()) + ", not '" + *word + "'");
      classOnly = true, classOption = "--format";
    } else if (auto roster = valueOf("--roster")) {
      o.klass.roster = *roster;
      if (o.klass.roster.empty()) throw Usage("--roster needs a file name");
      classOnly = true, classOption = "--roster";
    } else if (arg == "--errors-first") {
      o.klass.errorsFirst = true;
      classOnly = true, classOption = "--errors-first";
    } else if (arg == "--print-one-per-page") {
      o.klass.onePerPage = true;
      classOnly = true, classOption = "--print-one-per-page";
    } else if (auto model = valueOf("--reference")) {
      o.klass.reference = *model;
      if (o.klass.reference.empty()) throw Usage("--reference needs a program or a picture");
      classOnly = true, classOption = "--reference";
    } else if (auto tolerance = valueOf("--tolerance")) {
      o.klass.tolerance = ToleranceOf(*tolerance);
      toleranceGiven = true;
      classOnly = true, classOption = "--tolerance";
    } else if (auto order = valueOf("--sort")) {
      // closeness is the only order word accepted.
      if (*order != "closeness") throw Usage("--sort takes closeness, not '" + *order + "'");
      o.klass.order = vyr::render::TCardOrder::coCloseness;
      classOnly = true, classOption = "--sort";
    } else {
      throw Usage("unknown option " + arg);
    }
  }
  // These checks run only after every argument is read, so option order is free. For example,
  // "--jobs 4 --class out x" is accepted because classMode is set before this point.
  if (o.programs.empty()) throw Usage(o.classMode ? "no PROGRAM or FOLDER given" : "no PROGRAM given");
  if (o.classMode) {
    if (!o.picture.empty()) throw Usage("-o cannot be used with --class: each picture goes to OUTDIR");
    if (!o.listing.empty()) throw Usage("--listing cannot be used with --class");
    for (const std::string& p : o.programs) {
      // Standard input cannot stand for a class program; the first form allows it.
      if (p == "-") throw Usage("standard input (-) cannot be a program of a class");
    }
    // Both options compare against a model, so without --reference they are refused. A --tolerance
    // 0 given explicitly is refused as well, which is why toleranceGiven exists.
    if (o.klass.reference.empty()) {
      if (toleranceGiven) throw Usage("--tolerance needs a model answer: give --reference MODEL");
      if (o.klass.order == vyr::render::TCardOrder::coCloseness) {
        throw Usage("--sort closeness needs a model answer: give --reference MODEL");
      }
    }
    // The raw arguments (programs, folders, archives) go to the class mode, which expands them
    // itself.
    o.klass.arguments = o.programs;
    return true;
  }
  // Reached only outside class mode, so any class-only option here is an error naming the last one
  // given.
  if (classOnly) throw Usage(classOption + " is an option of the class mode: give --class OUTDIR");
  if (!o.picture.empty()) {
    // The format comes from the output path's extension. After this, o.format is non-null whenever
    // o.picture is set, which SavePicture relies on.
    o.format = vyr::PictureFormatOfPath(o.picture);
    if (o.format == nullptr) {
      throw Usage("cannot tell the picture format of '" + o.picture + "': use " + OneOf(PictureExtensions()));
    }
  }
  // The two paths are compared as strings.
  if (!o.listing.empty() && o.listing == o.picture) throw Usage("the picture and the listing cannot share one file");
  return true;
}

// "-" reads all of standard input as bytes and converts it as a program file's bytes would be.
// Only bad() counts as failure, since ending at EOF is the normal finish. A second "-" in the list
// finds standard input already at its end.
std::string ReadProgram(const std::string& path) {
  if (path == "-") {
    std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad()) throw TVyrError("cannot read standard input");
    return vyr::ProgramTextFromBytes(bytes);
  }
  try {
    return vyr::ReadProgramFile(path);
  } catch (const TVyrError& e) {
    // The reason is the one the failing call gave, not a second look at the file.
    const int code = e.SystemCode();
    throw TVyrError("cannot read '" + path +
                        "': " + (code != 0 ? vyr::file_msg::SystemReason(code) : std::string("not a regular file")),
                    code);
  }
}

// Called only when o.picture is set, and ParseOptions has then made o.format non-null.
void SavePicture(const TOptions& o, vyr::TPicture& picture) {
  try {
    o.format->write(o.picture, picture.Get());
  } catch (const TVyrError& e) {
    throw TVyrError("cannot write '" + o.picture + "': " + e.what(), e.SystemCode());
  }
}

// A signal that ends the process first takes away the new file of a save under way, which
// would otherwise stay beside the picture or the listing.
void EndSaves(int signal) {
  // After the unfinished saves are removed, the default action is restored and the signal raised
  // again, so the process still ends as that signal would end it.
  vyr::RemoveUnfinishedSaves();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void EndSavesAtSignals() {
  // Installed only in the first form, since class mode returns before this.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, EndSaves);
}

int Run(int argc, char** argv) {
  TOptions o;
  if (!ParseOptions(argc, argv, o)) return kExitClean;
  // A class usage error is rewrapped through Usage so it gets the help hint and exit status 2,
  // like the parser's own errors.
  if (o.classMode) {
    try {
      return vyr::render::RunClass(o.klass);
    } catch (const vyr::render::TClassUsageError& e) {
      throw Usage(e.what());
    }
  }
  // Installed after parsing and before any program runs, so a signal during a later save finds the
  // handlers in place.
  EndSavesAtSignals();

  // These live across the loop: each program runs on the error window, graphics state and picture
  // the previous one left, as in one editor session.
  vyr::TErrorList errors;
  vyr::TGraphicsState graphics;
  vyr::TPicture picture;
  std::string lastListing;
  for (const std::string& path : o.programs) {
    // An unreadable program throws out of Run, so the programs after it never run and no picture
    // or listing is saved.
    vyr::TTextListing listing(ReadProgram(path));
    try {
      vyr::RunProgram(listing, errors, graphics, picture);
    } catch (const TVyrError& e) {
      throw TVyrError("cannot run '" + path + "': " + e.what(), e.SystemCode());
    }
    // The error window's lines are printed after every run that leaves it visible, each converted
    // from code page 932 to UTF-8. They are built in one string and flushed at once.
    if (errors.visible) {
      std::string out;
      for (const std::string& line : errors.lines) out.append(vyr::Cp932ToUtf8(line)).append("\n");
      std::cerr << out << std::flush;
    }
    // Compared by address, not by value, so when the same path is given twice only the real last
    // entry's listing is kept.
    if (&path == &o.programs.back()) lastListing = listing.Text();
  }

  // The picture is written before the listing. If the picture's write throws, the listing is not
  // written.
  if (!o.picture.empty()) SavePicture(o, picture);
  if (!o.listing.empty()) {
    try {
      vyr::WriteProgramFile(o.listing, lastListing);
    } catch (const TVyrError& e) {
      throw TVyrError("cannot write '" + o.listing + "': " + e.what(), e.SystemCode());
    }
  }
  // Only the error window as the last run left it decides the status; errors shown by earlier runs
  // do not.
  return errors.visible ? kExitErrorShown : kExitClean;
}

}  // namespace

int main(int argc, char** argv) {
  // The C++ streams are unsynchronised from C stdio; output here goes only through cout and cerr.
  std::ios::sync_with_stdio(false);
  try {
    return Run(argc, argv);
  } catch (const TVyrError& e) {
    std::cerr << "vyr-render: " << e.what() << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "vyr-render: out of memory\n";
  }
  return kExitFailure;
}
