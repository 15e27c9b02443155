// SPDX-License-Identifier: MIT
#include "help_page.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kHelpPageName = QStringLiteral("vyrhelp.htm");

}  // namespace

std::optional<QString> FindHelpPage(const QString& currentFolder, const QString& dataFolder) {
  // The current folder is tried first, so a page there wins over the installed one.
  for (const QString& folder : {currentFolder, dataFolder}) {
    // An empty path is skipped because QDir would read it as the current folder.
    if (folder.isEmpty()) continue;
    const QString page = QDir(folder).absoluteFilePath(kHelpPageName);
    // isFile makes sure a folder with the page's name does not count.
    if (QFileInfo(page).isFile()) return page;
  }
  return std::nullopt;
}

std::optional<QString> FindHelpPage() { return FindHelpPage(QDir::currentPath(), InstalledDataFolder()); }

// The folder is fixed when the program is built.
QString InstalledDataFolder() { return QStringLiteral(VYR_DATA_DIR); }
