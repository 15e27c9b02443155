// huemix, the colour mixer: makes Form1, its main window, and runs until that is closed.
#include <QApplication>

#include "Unit1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // The application's title is left unset, so the window's caption stands alone. The desktop
  // file name only lets the desktop find the installed entry and its icon for the window.
  QGuiApplication::setDesktopFileName(QStringLiteral("huemix"));
  TForm1 Form1;
  Form1.show();
  return app.exec();
}
