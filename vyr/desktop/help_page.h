// SPDX-License-Identifier: MIT
// Where the help command finds its page: "vyrhelp.htm" in the current folder, as ever, and
// where there is none, the page installed with the program.
#pragma once

#include <QString>
#include <optional>

// The page in the folder, else the one in the data folder; nothing when neither has it.
std::optional<QString> FindHelpPage(const QString& currentFolder, const QString& dataFolder);

// The same for the process's current folder and the installed data folder.
std::optional<QString> FindHelpPage();

// The folder the help page and the sample programs are installed in.
QString InstalledDataFolder();
