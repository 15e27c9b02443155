// vyr-render: runs drawing programs without a window and saves the picture.
//
//   vyr-render [-o PICTURE] [--listing FILE] PROGRAM...
//
// The programs run in turn on one picture, one error window and one graphics window, as if
// each were opened and run in one session of the editor.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "files.h"
#include "lang.h"

namespace {

constexpr int kExitClean = 0;
constexpr int kExitErrorShown = 1;
constexpr int kExitFailure = 2;

const char kUsage[] =
    "usage: vyr-render [-o PICTURE] [--listing FILE] PROGRAM...\n"
    "\n"
    "Runs each PROGRAM (a path, or - for standard input) in turn on one shared picture,\n"
    "as one press of the run command each, and prints the error window's lines to\n"
    "standard error after every run that shows it.\n"
    "\n"
    "  -o, --output PICTURE  save the picture after the last run: .bmp, .jpg, .jpeg or .png\n"
    "      --listing FILE    write the last program's listing as its run normalised it\n"
    "      --help            show this help\n"
    "      --version         show the version\n"
    "\n"
    "Exit status: 0 when the last run showed no error, 1 when it did, 2 for a usage error\n"
    "or a file that cannot be read or written.\n";

// A failure that ends the program with status 2 and one line on standard error.
struct Fatal {
  std::string message;
};

enum class PictureFormat { kNone, kBmp, kJpeg, kPng };

struct Options {
  std::string picture;
  PictureFormat format = PictureFormat::kNone;
  std::string listing;
  std::vector<std::string> programs;
};

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

PictureFormat FormatOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return PictureFormat::kNone;
  const std::string ext = Lower(name.substr(dot));
  if (ext == ".bmp") return PictureFormat::kBmp;
  if (ext == ".jpg" || ext == ".jpeg") return PictureFormat::kJpeg;
  if (ext == ".png") return PictureFormat::kPng;
  return PictureFormat::kNone;
}

Fatal Usage(const std::string& message) { return Fatal{message + "\nTry 'vyr-render --help'."}; }

// False when --help or --version was answered and nothing is to be run.
bool ParseOptions(int argc, char** argv, Options& o) {
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const std::string& name) {
      if (i + 1 >= argc) throw Usage("option " + name + " needs a file name");
      return std::string(argv[++i]);
    };
    if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
      o.programs.push_back(arg);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help") {
      std::cout << kUsage;
      return false;
    } else if (arg == "--version") {
      std::cout << "vyr-render " VYR_VERSION "\n";
      return false;
    } else if (arg == "-o" || arg == "--output") {
      o.picture = value(arg);
    } else if (arg.starts_with("--output=")) {
      o.picture = arg.substr(9);
    } else if (arg.starts_with("-o")) {
      o.picture = arg.substr(2);
    } else if (arg == "--listing") {
      o.listing = value(arg);
    } else if (arg.starts_with("--listing=")) {
      o.listing = arg.substr(10);
    } else {
      throw Usage("unknown option " + arg);
    }
  }
  if (o.programs.empty()) throw Usage("no PROGRAM given");
  if (!o.picture.empty()) {
    o.format = FormatOf(o.picture);
    if (o.format == PictureFormat::kNone)
      throw Usage("cannot tell the picture format of '" + o.picture + "': use .bmp, .jpg, .jpeg or .png");
  }
  if (!o.listing.empty() && o.listing == o.picture) throw Usage("the picture and the listing cannot share one file");
  return true;
}

// Why a path cannot be read, as the system says it. The open does not wait for a writer, so
// a named pipe is answered at once.
std::string ReadFailure(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  close(fd);
  return "read error";
}

std::string ReadProgram(const std::string& path) {
  if (path == "-") {
    std::string bytes((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    if (std::cin.bad()) throw Fatal{"cannot read standard input"};
    return vyr::ProgramTextFromBytes(bytes);
  }
  try {
    return vyr::ReadProgramFile(path);
  } catch (const vyr::VyrError&) {
    throw Fatal{"cannot read '" + path + "': " + ReadFailure(path)};
  }
}

void SavePicture(const Options& o, vyr::Picture& picture) {
  const vyr::Surface& s = picture.Get();
  try {
    switch (o.format) {
      case PictureFormat::kBmp: vyr::WriteBmpFile(o.picture, s); break;
      case PictureFormat::kJpeg: vyr::WriteJpegFile(o.picture, s); break;
      case PictureFormat::kPng: vyr::WritePngFile(o.picture, s); break;
      case PictureFormat::kNone: break;
    }
  } catch (const vyr::VyrError& e) {
    throw Fatal{"cannot write '" + o.picture + "': " + e.what()};
  }
}

int Run(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) return kExitClean;

  vyr::ErrorList errors;
  vyr::GraphicsState graphics;
  vyr::Picture picture;
  std::string lastListing;
  for (const std::string& path : o.programs) {
    vyr::TextListing listing(ReadProgram(path));
    try {
      vyr::RunProgram(listing, errors, graphics, picture);
    } catch (const vyr::VyrError& e) {
      throw Fatal{"cannot run '" + path + "': " + e.what()};
    }
    if (errors.visible) {
      std::string out;
      for (const std::string& line : errors.lines) out.append(vyr::Cp932ToUtf8(line)).append("\n");
      std::cerr << out << std::flush;
    }
    if (&path == &o.programs.back()) lastListing = listing.Text();
  }

  if (!o.picture.empty()) SavePicture(o, picture);
  if (!o.listing.empty()) {
    try {
      vyr::WriteProgramFile(o.listing, lastListing);
    } catch (const vyr::VyrError& e) {
      throw Fatal{"cannot write '" + o.listing + "': " + e.what()};
    }
  }
  return errors.visible ? kExitErrorShown : kExitClean;
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  try {
    return Run(argc, argv);
  } catch (const Fatal& f) {
    std::cerr << "vyr-render: " << f.message << '\n';
  } catch (const vyr::VyrError& e) {
    std::cerr << "vyr-render: " << e.what() << '\n';
  } catch (const std::bad_alloc&) {
    std::cerr << "vyr-render: out of memory\n";
  }
  return kExitFailure;
}
