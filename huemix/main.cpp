// SPDX-License-Identifier: MIT
// huemix, the colour mixer: makes Form1, its main window, and runs until that is closed.
#include <xcb/xcb.h>
#include <QApplication>
#include <QDirIterator>
#include <QGuiApplication>
#include <QIcon>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>

#include "Unit1.h"
#include "message_language.h"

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

// The same in Japanese; no line is wider than 80 columns on a terminal, where each Japanese
// character takes two.
const char kUsageJapanese[] =
    "使い方: huemix\n"
    "\n"
    "赤・緑・青の割合で色を混ぜ、その値を16進数と10進数で表示します。\n"
    "\n"
    "      --help     この説明を表示します\n"
    "      --version  版を表示します\n"
    "\n"
    "ツールキット自身のオプション（-platform、-display、-style など）は、\n"
    "そのままツールキットに渡します。\n";

// The toolkit's options that take a value; the others it knows stand alone.
bool TakesValue(std::string_view name) {
  for (std::string_view n :
       {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style", "stylesheet", "session",
        "qwindowgeometry", "qwindowtitle", "qwindowicon", "geometry", "name"})
    if (n == name) return true;
  return false;
}
bool IsFlag(std::string_view name) {
  return name == "reverse" || name == "sync" || name == "nograb" || name == "dograb";
}

// Read before the toolkit starts, so that --help and --version need no display. Returns the
// status to end with at once, or -1 to start.
int ReadCommandLine(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help") {
      std::cout << (vyr::JapaneseMessages() ? kUsageJapanese : kUsage);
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

// The window group bit of the flags that open WM_HINTS, and the hints' length in 32-bit items.
constexpr std::uint32_t kWindowGroupHint = 1U << 6;
constexpr std::uint32_t kWmHintsItems = 9;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

// On X11 Qt ties each window to a hidden leader window of its own, as the client leader and
// the window group, and gives it only the UTF-8 form of its icon name. The mixer's one window
// stands alone, as a plain top-level window a taskbar lists, and carries the older ICCCM icon
// name too, for the pagers and taskbars that read that.
void StandAloneOnX11(QWidget& window) {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());

  const QByteArray name = window.windowIconText().toLatin1();
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, 8,
                      static_cast<std::uint32_t>(name.size()), name.constData());

  const xcb_atom_t leader = Atom(connection, "WM_CLIENT_LEADER");
  if (leader != XCB_ATOM_NONE) xcb_delete_property(connection, id, leader);
  xcb_get_property_reply_t* hints = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, kWmHintsItems), nullptr);
  if (hints != nullptr && hints->format == 32 && xcb_get_property_value_length(hints) >= 4) {
    const auto* items = static_cast<const std::uint32_t*>(xcb_get_property_value(hints));
    std::uint32_t changed[kWmHintsItems] = {};
    std::copy_n(items, std::min<std::uint32_t>(hints->value_len, kWmHintsItems), changed);
    changed[0] &= ~kWindowGroupHint;
    changed[8] = 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, kWmHintsItems,
                        changed);
  }
  std::free(hints);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (const int status = ReadCommandLine(argc, argv); status >= 0) return status;
  QApplication app(argc, argv);
  // The application's title is left unset, so the window's caption stands alone. The
  // application name is the window's class on X11, the name its desktop entry says
  // (StartupWMClass), and the desktop file name lets the desktop find that entry and its icon.
  QCoreApplication::setApplicationName(QStringLiteral("huemix"));
  QGuiApplication::setDesktopFileName(QStringLiteral("huemix"));
  // The icons drawn from huemix.svg at build time, built in as resources.
  QIcon icon;
  for (QDirIterator png(QStringLiteral(":/icons/huemix"), {QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
       png.hasNext();)
    icon.addFile(png.next());
  QApplication::setWindowIcon(icon);
  TForm1 Form1;
  StandAloneOnX11(Form1);
  Form1.show();
  return app.exec();
}
