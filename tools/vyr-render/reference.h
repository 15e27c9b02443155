// SPDX-License-Identifier: MIT
// The model answer of a class (--reference): a program, run as any program of the class is,
// or its picture, saved by the renderer (PNG or BMP) or by the browser page (PNG with alpha).
#pragma once

#include <sys/types.h>
#include <optional>
#include <string>

#include "copies.h"
#include "surface.h"

namespace vyr::render {

struct TReference {
  std::string path;  // as given
  TSurface picture{kPictureWidth, kPictureHeight};
  // The model program's listing, for the copies that are left out; none for a picture.
  std::optional<TContentKey> listing;
  // The file, so that a model lying under a FOLDER of the command is not run as a learner's.
  dev_t device = 0;
  ino_t inode = 0;
};

// Reads the model; a program is run. Throws TClassUsageError for a model that cannot be
// read, a program that shows an error, a JPEG, a picture of another size and any other file.
TReference LoadReference(const std::string& path);

}  // namespace vyr::render
