// SPDX-License-Identifier: MIT
#include "picture_reader.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "png_library.h"
#include "types.h"

namespace vyr {
namespace {

// The library reports errors by calling back, and the callback must not return: it leaves
// with longjmp, which skips destructors, so the reading function keeps only plain data and
// what must outlive it lives in the job, owned by the caller.
struct TPngReadJob {
  // Created by DecodePng and released by its TRelease guard, whichever way the decoding leaves;
  // info stays null when either creation fails.
  png_structp png = nullptr;
  png_infop info = nullptr;
  // The whole file, and how many of its bytes TakePngBytes has handed the library so far; at never
  // passes bytes.size().
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  png_uint_32 width = 0, height = 0;
  int depth = 0, colorType = 0;
  std::vector<std::uint8_t> rgba;  // sized by the caller once the header is known
  std::vector<png_bytep> rows;
  // Set by LeavePngRead to the library's text, cut to 255 bytes and zero-ended, for the TVyrError
  // DecodePng throws once a setjmp has returned nonzero.
  char message[256] = {};
};

// The error callback, given the job as its error pointer: it keeps the message, then jumps back to
// the setjmp of whichever of ReadPngHeader or ReadPngPixels is running, which then returns false.
[[noreturn]] void LeavePngRead(png_structp png, png_const_charp message) {
  auto* job = static_cast<TPngReadJob*>(Png().getErrorPtr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  std::longjmp(PngEscape(png), 1);
}

// Warnings are dropped and the reading goes on.
void IgnorePngReadWarning(png_structp, png_const_charp) {}

// The read callback: copies the next length bytes of the span into the library's buffer. The test
// subtracts at from the size rather than adding length to at, so it cannot wrap. A short file is
// reported through png_error, which leaves by LeavePngRead and does not come back here.
void TakePngBytes(png_structp png, png_bytep data, std::size_t length) {
  auto* job = static_cast<TPngReadJob*>(Png().getIoPtr(png));
  if (job->bytes.size() - job->at < length) Png().error(png, "the file ends early");
  std::memcpy(data, job->bytes.data() + job->at, length);
  job->at += length;
}

// Kept apart from DecodePng so that the longjmp lands in a frame holding only plain data; on false
// the reason is in job.message.
bool ReadPngHeader(TPngReadJob& job) {
  if (setjmp(PngEscape(job.png)) != 0) return false;
  Png().setReadFn(job.png, &job, TakePngBytes);
  Png().readInfo(job.png, job.info);
  job.width = Png().getImageWidth(job.png, job.info);
  job.height = Png().getImageHeight(job.png, job.info);
  job.depth = Png().getBitDepth(job.png, job.info);
  job.colorType = Png().getColorType(job.png, job.info);
  return true;
}

// Requires job.rows to hold one pointer per row into job.rgba, each row width × 4 bytes, as
// DecodePng sets them up before the call.
bool ReadPngPixels(TPngReadJob& job) {
  if (setjmp(PngEscape(job.png)) != 0) return false;
  // Every kind lands as four bytes a pixel: a palette as its colours, RGB with a filler byte.
  if (job.colorType == PNG_COLOR_TYPE_PALETTE) Png().setPaletteToRgb(job.png);  // of any depth
  if (job.colorType != PNG_COLOR_TYPE_RGB_ALPHA) Png().setFiller(job.png, 0xFF, PNG_FILLER_AFTER);
  // Has the library run every pass of an interlaced picture, so readImage gives the finished rows.
  Png().setInterlaceHandling(job.png);
  // Applies the transformations asked for above, so the rows come out four bytes a pixel.
  Png().readUpdateInfo(job.png, job.info);
  Png().readImage(job.png, job.rows.data());
  return true;
}

// Little-endian fields of a bitmap header: the bytes 0x36 0x00 0x00 0x00 give 54.
std::uint32_t Le16(const std::uint8_t* at) { return at[0] | static_cast<std::uint32_t>(at[1]) << 8; }
std::uint32_t Le32(const std::uint8_t* at) { return Le16(at) | Le16(at + 2) << 16; }

// Larger than any picture the interpreter draws, small enough that a header cannot ask for
// more memory than a machine has.
constexpr std::uint32_t kLargestSide = 16384;

// Names the colour type in the message that refuses a PNG; an unknown type is given by its number.
std::string ColourTypeName(int type) {
  switch (type) {
    case PNG_COLOR_TYPE_GRAY: return "grey";
    case PNG_COLOR_TYPE_GRAY_ALPHA: return "grey with alpha";
    case PNG_COLOR_TYPE_PALETTE: return "palette";
    case PNG_COLOR_TYPE_RGB: return "RGB";
    case PNG_COLOR_TYPE_RGB_ALPHA: return "RGBA";
    default: return "colour type " + std::to_string(type);
  }
}

}  // namespace

// A file shorter than a signature falls through to the next test. A bitmap needs only "BM", so
// DecodeBmp checks the rest.
TPictureKind PictureKindOf(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() >= sizeof kPngSignature && std::memcmp(bytes.data(), kPngSignature, sizeof kPngSignature) == 0) {
    return TPictureKind::pkPng;
  }
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return TPictureKind::pkBmp;
  if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return TPictureKind::pkJpeg;
  return TPictureKind::pkOther;
}

TSurface DecodePng(std::span<const std::uint8_t> bytes) {
  TPngReadJob job;
  job.bytes = bytes;
  // The job is the error pointer, so LeavePngRead finds where to keep the message.
  job.png = Png().createReadStruct(PNG_LIBPNG_VER_STRING, &job, LeavePngRead, IgnorePngReadWarning);
  if (job.png != nullptr) job.info = Png().createInfoStruct(job.png);
  if (job.info == nullptr) {
    Png().destroyReadStruct(&job.png, nullptr, nullptr);
    throw TVyrError("PNG: out of memory");
  }
  // Destroys both structs when DecodePng returns or throws; every throw comes after the setjmp
  // functions have returned, so no longjmp passes this destructor.
  struct TRelease {
    TPngReadJob& job;
    ~TRelease() { Png().destroyReadStruct(&job.png, &job.info, nullptr); }
  } release{job};

  if (!ReadPngHeader(job)) throw TVyrError(std::string("damaged PNG: ") + job.message);
  // A palette of 1, 2, 4 or 8 bits passes, as does 8-bit RGB or RGBA; 16-bit RGB or any grey is
  // refused.
  const bool taken =
      job.colorType == PNG_COLOR_TYPE_PALETTE
          ? job.depth <= 8
          : job.depth == 8 && (job.colorType == PNG_COLOR_TYPE_RGB || job.colorType == PNG_COLOR_TYPE_RGB_ALPHA);
  if (!taken) {
    throw TVyrError("a PNG of " + std::to_string(job.depth) + "-bit " + ColourTypeName(job.colorType) +
                    " pixels: only 8-bit RGB or RGBA, or a palette, is taken");
  }
  // At the limit the buffer is 16384 × 16384 × 4 = 1,073,741,824 bytes.
  if (job.width == 0 || job.height == 0 || job.width > kLargestSide || job.height > kLargestSide) {
    throw TVyrError("a PNG of " + std::to_string(job.width) + " × " + std::to_string(job.height) + " pixels");
  }
  const std::size_t stride = static_cast<std::size_t>(job.width) * 4;
  job.rgba.resize(stride * job.height);
  job.rows.resize(job.height);
  // Each row pointer starts stride bytes after the last; for a width of 10, at 0, 40, 80 and so
  // on.
  for (png_uint_32 row = 0; row < job.height; ++row) job.rows[row] = job.rgba.data() + row * stride;
  if (!ReadPngPixels(job)) throw TVyrError(std::string("damaged PNG: ") + job.message);

  TSurface surface(static_cast<int>(job.width), static_cast<int>(job.height));
  std::uint8_t* to = surface.Data();
  // Drops each pixel's fourth byte, alpha or filler, and keeps red, green and blue in order.
  for (std::size_t k = 0, n = static_cast<std::size_t>(job.width) * job.height; k < n; ++k) {
    to[3 * k] = job.rgba[4 * k];
    to[3 * k + 1] = job.rgba[4 * k + 1];
    to[3 * k + 2] = job.rgba[4 * k + 2];
  }
  return surface;
}

TSurface DecodeBmp(std::span<const std::uint8_t> bytes) {
  // The 14-byte file header and a 40-byte info header at least: offset at 10, header size at 14,
  // width at 18, height at 22, bits at 28, compression at 30.
  if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') throw TVyrError("not a bitmap file");
  const std::uint32_t offset = Le32(&bytes[10]);
  const std::uint32_t headerSize = Le32(&bytes[14]);
  // A header under 40 bytes, such as a 12-byte one, has the fields above elsewhere or not at all.
  if (headerSize < 40) throw TVyrError("a bitmap with an old header: only a 24-bit Windows bitmap is taken");
  const auto width = static_cast<std::int32_t>(Le32(&bytes[18]));
  const auto height = static_cast<std::int32_t>(Le32(&bytes[22]));
  const std::uint32_t bits = Le16(&bytes[28]);
  const std::uint32_t compression = Le32(&bytes[30]);
  if (bits != 24 || compression != 0) {
    throw TVyrError("a bitmap of " + std::to_string(bits) + " bits a pixel" + (compression != 0 ? ", compressed" : "") +
                    ": only an uncompressed 24-bit bitmap is taken");
  }
  // A negative height stands for rows from the top down.
  const bool topDown = height < 0;
  // Taken in 64 bits, so negating the lowest 32-bit height cannot overflow.
  const std::int64_t rows = topDown ? -static_cast<std::int64_t>(height) : height;
  if (width <= 0 || rows <= 0 || width > static_cast<std::int32_t>(kLargestSide) || rows > kLargestSide) {
    throw TVyrError("a bitmap of " + std::to_string(width) + " × " + std::to_string(rows) + " pixels");
  }
  // Rows are padded to four bytes: a width of 5 gives 15 bytes, padded to 16.
  const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  // Written as subtractions so a large offset cannot wrap the sum.
  if (offset > bytes.size() || bytes.size() - offset < rowSize * static_cast<std::size_t>(rows)) {
    throw TVyrError("the bitmap ends before its last row");
  }
  TSurface surface(width, static_cast<int>(rows));
  for (std::int64_t row = 0; row < rows; ++row) {
    // A bottom-up file stores the picture's last row first, so row 0 of the surface is read from
    // rows - 1.
    const std::uint8_t* from =
        bytes.data() + offset + static_cast<std::size_t>(topDown ? row : rows - 1 - row) * rowSize;
    std::uint8_t* to = surface.Data() + static_cast<std::size_t>(row) * surface.Stride();
    for (std::int32_t col = 0; col < width; ++col, from += 3, to += 3) {
      // The file keeps each pixel as blue, green, red; the surface takes red, green, blue.
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  return surface;
}

}  // namespace vyr
