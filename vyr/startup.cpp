// SPDX-License-Identifier: MIT
#include "startup.h"

#include <QDir>

#include "failure.h"

// The members are made in the order they are declared; the graphics window shows itself as
// it is made.
TWindows::TWindows() { FormM.UseWindows(FormG, FormE, FormA); }

void TWindows::ShowMain() {
  FormM.show();
  FormM.raise();
  FormM.activateWindow();
}

void TWindows::OpenAtStart(const QString& file) {
  const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(file));
  // Through the commands' own failure handler: a file that cannot be read shows the open
  // command's message and the program goes on.
  Guarded(&FormM, [this, &path] { FormM.OpenProgramFile(path); });
}
