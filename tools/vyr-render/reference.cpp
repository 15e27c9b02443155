// SPDX-License-Identifier: MIT
#include "reference.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <span>

#include "class_mode.h"
#include "class_paths.h"
#include "file_descriptor.h"
#include "file_messages.h"
#include "files.h"
#include "lang.h"
#include "picture_reader.h"

namespace vyr::render {
namespace {

// Joins a width and a height for the size messages; for example, Size(800, 600) gives "800 × 600".
std::string Size(int width, int height) { return std::to_string(width) + " × " + std::to_string(height); }

}  // namespace

TReference LoadReference(const std::string& path) {
  TReference model;
  model.path = path;
  // Every message about the model starts with this quoted display form of the path.
  const std::string shown = "the model '" + DisplayPath(path) + "'";
  std::string bytes;
  {
    // The descriptor lives only in this block, so the file is closed before the program is run or
    // the picture decoded.
    const TFileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    try {
      if (!file.IsOpen()) throw TVyrError(path, errno);
      bytes = ReadProgramBytes(file.Get(), path);
    } catch (const TVyrError& e) {
      // A system code of zero is reported as "not a regular file"; otherwise the reason comes from
      // the errno carried by the error.
      const int code = e.SystemCode();
      throw TClassUsageError("cannot read " + shown + ": " +
                             (code != 0 ? file_msg::SystemReason(code) : std::string("not a regular file")));
    }
    // The device and inode come from the same descriptor that was read; if fstat fails they stay
    // 0.
    struct stat info {};
    if (fstat(file.Get(), &info) == 0) {
      model.device = info.st_dev;
      model.inode = info.st_ino;
    }
  }

  // The file's extension decides whether it is run: a program returns here, so the size check
  // below applies only to pictures.
  if (HasProgramExtension(path)) {
    TTextListing listing(ProgramTextFromBytes(bytes));
    TErrorList errors;
    TGraphicsState graphics;
    TPicture picture;
    // The run gets its own error list, graphics state and picture, so it touches no window.
    const TRunResult result = RunProgram(listing, errors, graphics, picture);
    if (result.Failed()) {
      throw TClassUsageError(shown + " shows an error: " + Cp932ToUtf8(ErrorLine(result)));
    }
    model.picture = picture.Get();
    const std::vector<std::string>& pieces = listing.Pieces();
    // Only the first Count() pieces of the listing go into its key.
    model.listing = ListingKey(std::span(pieces).first(static_cast<std::size_t>(listing.Count())));
    return model;
  }

  const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  try {
    // A picture's kind is judged from its bytes, not from its name.
    switch (PictureKindOf(data)) {
      case TPictureKind::pkPng: model.picture = DecodePng(data); break;
      case TPictureKind::pkBmp: model.picture = DecodeBmp(data); break;
      case TPictureKind::pkJpeg:
        throw TClassUsageError(shown + " is a JPEG, whose pixels are not exact: give a .vyr program, a PNG or a BMP");
      case TPictureKind::pkOther: throw TClassUsageError(shown + " is neither a .vyr program nor a PNG or BMP picture");
    }
  } catch (const TClassUsageError&) {
    throw;
  } catch (const TVyrError& e) {
    throw TClassUsageError(shown + " cannot be taken: " + e.what());
  }
  if (model.picture.Width() != kPictureWidth || model.picture.Height() != kPictureHeight) {
    throw TClassUsageError(shown + " is " + Size(model.picture.Width(), model.picture.Height()) +
                           " pixels: a model picture is " + Size(kPictureWidth, kPictureHeight) + ", as vyr draws it");
  }
  return model;
}

}  // namespace vyr::render
