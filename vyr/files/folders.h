// SPDX-License-Identifier: MIT
// Folders on the disk: making a folder with any missing folder above it, and removing a
// folder with all it holds.
#pragma once

#include <sys/types.h>

#include <string>

namespace vyr {

// Makes the folder and each missing folder above it with the mode (less the umask). Several
// threads may make the same folder at once, so one that is already there is fine. Gives 0,
// or the errno of the first failure (ENOTDIR where a name on the way is not a folder).
int MakeFolderPath(const std::string& folder, mode_t mode);

// Removes the folder and everything under it, links as links, never what they lead to.
// Gives 0, or the errno of the first failure; what could be removed is removed.
int RemoveTree(const std::string& folder);

}  // namespace vyr
