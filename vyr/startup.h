// SPDX-License-Identifier: MIT
// The four windows of the program, made in their start-up order: the program list window
// first (the main window), then the graphics window, shown at once, then the about box and
// the error window, both hidden.
#pragma once

#include <QString>

#include "AboutUnit1.h"
#include "ErrorUnit1.h"
#include "GraphUnit1.h"
#include "MainUnit2.h"
#include "session_end.h"

class TWindows {
 public:
  TWindows();
  // Shows the program list window last, in front of the others.
  void ShowMain();
  // Opens the program file named on the command line as the open command opens the file
  // chosen in its dialog: a relative name is taken from the current folder and becomes the
  // absolute path a dialog returns.
  void OpenAtStart(const QString& file);

  TFormM FormM;
  TFormG FormG;
  TFormA FormA;
  TFormE FormE;
  // Keeps the listing when the session ends the program.
  TSessionEnd sessionEnd{FormM};
};
