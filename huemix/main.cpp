// huemix, the colour mixer: makes Form1, its main window, and runs until that is closed.
#include <QApplication>
#include <iostream>
#include <string_view>

#include "Unit1.h"

namespace {

const char kUsage[] =
    "usage: huemix\n"
    "\n"
    "Mixes a colour from red, green and blue levels and shows it in hexadecimal and decimal.\n"
    "\n"
    "      --help     show this help\n"
    "      --version  show the version\n"
    "\n"
    "The toolkit's own options (-platform, -display, -style ...) are passed on to it.\n";

// The toolkit's options that take a value; the others it knows stand alone.
bool TakesValue(std::string_view name) {
  for (std::string_view n : {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style",
                             "stylesheet", "session", "qwindowgeometry", "qwindowtitle", "qwindowicon", "geometry",
                             "name"})
    if (n == name) return true;
  return false;
}
bool IsFlag(std::string_view name) { return name == "reverse" || name == "sync" || name == "nograb" || name == "dograb"; }

// Read before the toolkit starts, so that --help and --version need no display. Returns the
// status to end with at once, or -1 to start.
int ReadCommandLine(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "huemix " VYR_VERSION "\n";
      return 0;
    }
    std::string_view name = arg;
    if (name.starts_with("--")) {
      name.remove_prefix(2);
    } else if (name.starts_with("-")) {
      name.remove_prefix(1);
    } else {
      std::cerr << "huemix: takes no file: " << arg << " (try 'huemix --help')\n";
      return 2;
    }
    if (TakesValue(name)) {
      if (++i >= argc) {
        std::cerr << "huemix: option " << arg << " needs a value (try 'huemix --help')\n";
        return 2;
      }
    } else if (!IsFlag(name)) {
      std::cerr << "huemix: unknown option " << arg << " (try 'huemix --help')\n";
      return 2;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const int status = ReadCommandLine(argc, argv); status >= 0) return status;
  QApplication app(argc, argv);
  // The application's title is left unset, so the window's caption stands alone. The desktop
  // file name only lets the desktop find the installed entry and its icon for the window.
  QGuiApplication::setDesktopFileName(QStringLiteral("huemix"));
  TForm1 Form1;
  Form1.show();
  return app.exec();
}
