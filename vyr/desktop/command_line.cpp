// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "message_language.h"

namespace {

constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: vyr [FILE]\n"
    "\n"
    "Starts the VYR editor. With FILE, the program file is opened as the open command\n"
    "(開　　く) opens it, once the windows are shown.\n"
    "\n"
    "      --help     show this help\n"
    "      --version  show the version\n"
    "\n"
    "The toolkit's own options (-platform, -display, -style ...) are passed on to it.\n";

// The same in Japanese, for a learner whose desktop speaks it; no line is wider than 80
// columns on a terminal, where each Japanese character takes two.
const char kUsageJapanese[] =
    "使い方: vyr [ファイル]\n"
    "\n"
    "VYR のエディタを起動します。ファイルを指定すると、ウィンドウが表示されてから、\n"
    "そのプログラムファイルを「開く」と同じように開きます。\n"
    "\n"
    "      --help     この説明を表示します\n"
    "      --version  版を表示します\n"
    "\n"
    "ツールキット自身のオプション（-platform、-display、-style など）は、\n"
    "そのままツールキットに渡します。\n";

// The toolkit's options that take a value, and those that stand alone. Each may be written
// with one dash or two.
constexpr std::array<std::string_view, 13> kToolkitOptionsWithValue = {
    "platform", "platformpluginpath", "platformtheme", "plugin",      "display",  "style", "stylesheet",
    "session",  "qwindowgeometry",    "qwindowtitle",  "qwindowicon", "geometry", "name"};
constexpr std::array<std::string_view, 4> kToolkitFlags = {"reverse", "sync", "nograb", "dograb"};

template <std::size_t N>
bool Among(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

// The option's name without its dashes, or nothing when the argument is not an option.
std::string_view OptionName(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return {};
  arg.remove_prefix(arg.starts_with("--") ? 2 : 1);
  return arg;
}

TCommandLine UsageError(std::ostream& err, const std::string& message) {
  err << "vyr: " << message << " (try 'vyr --help')\n";
  return TCommandLine{std::nullopt, kExitUsage};
}

}  // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  TCommandLine line;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool isOption = !optionsEnd && arg.size() > 1 && arg[0] == '-';
    if (!isOption) {
      if (line.file) return UsageError(err, "more than one FILE given");
      line.file = std::string(arg);
      continue;
    }
    const std::string_view name = OptionName(arg);
    if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help") {
      out << (vyr::JapaneseMessages() ? kUsageJapanese : kUsage);
      return TCommandLine{std::nullopt, 0};
    } else if (arg == "--version") {
      out << "vyr " VYR_VERSION "\n";
      return TCommandLine{std::nullopt, 0};
    } else if (Among(kToolkitOptionsWithValue, name)) {
      if (i + 1 >= argc) return UsageError(err, "option " + std::string(arg) + " needs a value");
      ++i;
    } else if (!Among(kToolkitFlags, name)) {
      return UsageError(err, "unknown option " + std::string(arg));
    }
  }
  return line;
}
