// SPDX-License-Identifier: MIT
// A file dialog of the program list window: its filter and the file name it offers, which
// it keeps from one use to the next.
#pragma once

#include <QString>

#include "desktop.h"

class QWidget;

class TFileDialog {
 public:
  // The filter in Qt's form, "description (pattern)".
  TFileDialog(TFileDialogMode mode, QString filter, QString fileName)
      : mode(mode), Filter(std::move(filter)), FileName(std::move(fileName)) {}

  // Shows the dialog offering FileName. When the user chooses, FileName becomes the full
  // path chosen and the result is true; a cancel changes nothing.
  bool Execute(QWidget* owner);

  const TFileDialogMode mode;
  // Filter and FileName keep the names of the dialog's properties, under which the window's
  // commands set and read them.
  const QString Filter;
  QString FileName;
};
