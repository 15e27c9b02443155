// vyr: an editor and interpreter for the drawing language VYR.
#include <QApplication>

#include "fonts.h"
#include "japanese.h"
#include "startup.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("vyr"));
  application.setDesktopFileName(QStringLiteral("vyr"));
  RegisterFontSubstitutions();
  UseJapaneseQtTexts(application);

  TWindows windows;
  windows.ShowMain();
  return application.exec();
}
