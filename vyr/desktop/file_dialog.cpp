// SPDX-License-Identifier: MIT
#include "file_dialog.h"

bool TFileDialog::Execute(QWidget* owner) {
  // The desktop in use at the moment of the call answers, so a test's replacement is asked.
  const std::optional<QString> chosen = TDesktop::Current().ChooseFile(owner, mode, Filter, FileName);
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}
