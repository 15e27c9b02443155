/*
 * Asks the desktop for a file; FileName changes only when one is chosen.
 */
#include "file_dialog.h"

bool FileDialog::Execute(QWidget* owner) {
  const std::optional<QString> chosen = Desktop::Current().ChooseFile(owner, Mode, Filter, FileName);
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}
