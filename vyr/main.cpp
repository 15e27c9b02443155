// SPDX-License-Identifier: MIT
// vyr: an editor and interpreter for the drawing language VYR.
#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <iostream>

#include "command_line.h"
#include "fonts.h"
#include "japanese.h"
#include "startup.h"

int main(int argc, char* argv[]) {
  // Read before the toolkit starts, which needs a display.
  const TCommandLine line = ParseCommandLine(argc, argv, std::cout, std::cerr);
  if (line.exitStatus) return *line.exitStatus;

  QApplication application(argc, argv);
  application.setApplicationName(QStringLiteral("vyr"));
  application.setDesktopFileName(QStringLiteral("vyr"));
  // Set once for the application, so that every window of it carries the icon.
  QIcon icon;
  for (QDirIterator png(QStringLiteral(":/icons/vyr"), {QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
       png.hasNext();)
    icon.addFile(png.next());
  QApplication::setWindowIcon(icon);
  RegisterFontSubstitutions();
  UseJapaneseQtTexts(application);

  TWindows windows;
  windows.ShowMain();
  if (line.file) {
    // Opened once the loop runs, so that a failure's message box stands over the shown windows.
    const QString file = QFile::decodeName(QByteArray::fromStdString(*line.file));
    QTimer::singleShot(0, &windows.FormM, [&windows, file] { windows.OpenAtStart(file); });
  }
  return application.exec();
}
