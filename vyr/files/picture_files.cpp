// SPDX-License-Identifier: MIT
#include "picture_files.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "bmp_encoder.h"
#include "file_messages.h"
#include "loaded_library.h"
#include "png_library.h"
#include "safe_file.h"
#include "surface.h"
#include "types.h"

namespace vyr {
namespace {

// libjpeg, loaded at the first JPEG written (see loaded_library.h).
struct TLibJpeg {
  decltype(&jpeg_std_error) stdError = nullptr;
  decltype(&jpeg_CreateCompress) createCompress = nullptr;
  decltype(&jpeg_mem_dest) memDest = nullptr;
  decltype(&jpeg_set_defaults) setDefaults = nullptr;
  decltype(&jpeg_set_quality) setQuality = nullptr;
  decltype(&jpeg_start_compress) startCompress = nullptr;
  decltype(&jpeg_write_scanlines) writeScanlines = nullptr;
  decltype(&jpeg_finish_compress) finishCompress = nullptr;
  decltype(&jpeg_destroy_compress) destroyCompress = nullptr;
};

const TLibJpeg& Jpeg() {
  return LoadedLibrary<TLibJpeg>("libjpeg.so.62", "JPEG を書く", "libjpeg62-turbo",
                                 [](TLibJpeg& f, void* h, bool& all) {
                                   TakeFunction(h, "jpeg_std_error", f.stdError, all);
                                   TakeFunction(h, "jpeg_CreateCompress", f.createCompress, all);
                                   TakeFunction(h, "jpeg_mem_dest", f.memDest, all);
                                   TakeFunction(h, "jpeg_set_defaults", f.setDefaults, all);
                                   TakeFunction(h, "jpeg_set_quality", f.setQuality, all);
                                   TakeFunction(h, "jpeg_start_compress", f.startCompress, all);
                                   TakeFunction(h, "jpeg_write_scanlines", f.writeScanlines, all);
                                   TakeFunction(h, "jpeg_finish_compress", f.finishCompress, all);
                                   TakeFunction(h, "jpeg_destroy_compress", f.destroyCompress, all);
                                 });
}

// Both libraries report errors by calling back, and the callback must not return. It
// leaves with longjmp, which skips destructors, so every function below that calls
// setjmp keeps only plain data of its own; what must be freed or read afterwards lives
// in a job record owned by the caller.

struct TJpegErrors {
  jpeg_error_mgr manager;  // first, so that the library's pointer to it leads to the rest
  std::jmp_buf escape;
  int code;
};

[[noreturn]] void LeaveJpeg(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<TJpegErrors*>(cinfo->err);
  errors->code = cinfo->err->msg_code;
  std::longjmp(errors->escape, 1);
}

struct TJpegJob {
  jpeg_compress_struct cinfo;
  TJpegErrors errors;
  unsigned char* buffer;
  unsigned long size;
  JSAMPROW* rows;
};

bool CompressJpeg(TJpegJob& job, int width, int height) {
  job.cinfo.err = Jpeg().stdError(&job.errors.manager);
  job.errors.manager.error_exit = LeaveJpeg;
  if (setjmp(job.errors.escape) != 0) return false;
  Jpeg().createCompress(&job.cinfo, JPEG_LIB_VERSION, sizeof(job.cinfo));
  Jpeg().memDest(&job.cinfo, &job.buffer, &job.size);
  job.cinfo.image_width = static_cast<JDIMENSION>(width);
  job.cinfo.image_height = static_cast<JDIMENSION>(height);
  job.cinfo.input_components = 3;
  job.cinfo.in_color_space = JCS_RGB;
  Jpeg().setDefaults(&job.cinfo);
  job.cinfo.dct_method = JDCT_FLOAT;
  Jpeg().setQuality(&job.cinfo, 90, TRUE);
  Jpeg().startCompress(&job.cinfo, TRUE);
  while (job.cinfo.next_scanline < job.cinfo.image_height) {
    Jpeg().writeScanlines(&job.cinfo, job.rows + job.cinfo.next_scanline,
                          job.cinfo.image_height - job.cinfo.next_scanline);
  }
  Jpeg().finishCompress(&job.cinfo);
  return true;
}

struct TPngJob {
  png_structp png;
  png_infop info;
  const TSurface* surface;
  bool inRuns;
  char message[256];
};

[[noreturn]] void LeavePng(png_structp png, png_const_charp message) {
  auto* job = static_cast<TPngJob*>(Png().getErrorPtr(png));
  std::snprintf(job->message, sizeof job->message, "%s", message);
  std::longjmp(PngEscape(png), 1);
}

// A warning comes before the error it leads to, or is about a detail the file does without.
void IgnorePngWarning(png_structp, png_const_charp) {}

void AppendPng(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(Png().getIoPtr(png));
  // No exception may pass through the library, so running out of memory becomes its error.
  bool appended = true;
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) Png().error(png, "Out of memory");
}

void FlushPng(png_structp) {}

bool CompressPng(TPngJob& job, std::vector<std::uint8_t>& out) {
  if (setjmp(PngEscape(job.png)) != 0) return false;
  Png().setWriteFn(job.png, &out, AppendPng, FlushPng);
  const TSurface& surface = *job.surface;
  Png().setIhdr(job.png, job.info, static_cast<png_uint_32>(surface.Width()),
                static_cast<png_uint_32>(surface.Height()), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Measured on pictures of the kind a class draws (flat fills, one-pixel strokes, text): the
  // library's defaults (level 6, every filter tried on every row) take 19 ms a picture for
  // 21 KB; level 2 with the Up filter alone takes 4.3 ms for 31 KB, and faster levels or
  // other filters gain under 3 % more.
  Png().setCompressionLevel(job.png, 2);
  if (job.inRuns) Png().setCompressionStrategy(job.png, Z_RLE);
  Png().setFilter(job.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  Png().writeInfo(job.png, job.info);
  for (int row = 0; row < surface.Height(); ++row) {
    Png().writeRow(job.png, surface.Data() + static_cast<std::size_t>(row) * surface.Stride());
  }
  Png().writeEnd(job.png, job.info);
  return true;
}

// Measured on diff pictures of two learners' drawings (bench/bench_diff, processor time on a
// loaded machine): the RGB PNG of EncodePng takes 2.3 ms for 18.8 KB; 8 bits of palette at
// level 2 without filters 1.9 ms for 12.8 KB, the filters gaining at most 2 % for up to twice
// the time, level 6 3.4 ms for 8.3 KB; 4 bits 1.3 ms for 10.1 KB, and with the run-length
// strategy 1.1 ms for 8.7 KB.
constexpr int kPaletteLevel = 2;
constexpr int kPaletteFilter = PNG_FILTER_NONE;
constexpr int kPaletteStrategy = Z_RLE;

// The error callback takes the error pointer for a TPngJob; only its message is written.
struct TPaletteJob {
  TPngJob base;
  int width, height;
  int depth;                    // bits a pixel
  const std::uint8_t* indices;  // rows from the top, each of (width * depth + 7) / 8 bytes
  const png_color* palette;
  int colours;
};

bool CompressPalettePng(TPaletteJob& job, std::vector<std::uint8_t>& out) {
  png_structp png = job.base.png;
  png_infop info = job.base.info;
  if (setjmp(PngEscape(png)) != 0) return false;
  Png().setWriteFn(png, &out, AppendPng, FlushPng);
  Png().setIhdr(png, info, static_cast<png_uint_32>(job.width), static_cast<png_uint_32>(job.height), job.depth,
                PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  Png().setPlte(png, info, job.palette, job.colours);
  Png().setCompressionLevel(png, kPaletteLevel);
  Png().setFilter(png, PNG_FILTER_TYPE_BASE, kPaletteFilter);
  Png().setCompressionStrategy(png, kPaletteStrategy);
  Png().writeInfo(png, info);
  const std::size_t rowBytes = (static_cast<std::size_t>(job.width) * static_cast<std::size_t>(job.depth) + 7) / 8;
  for (int row = 0; row < job.height; ++row) {
    Png().writeRow(png, job.indices + static_cast<std::size_t>(row) * rowBytes);
  }
  Png().writeEnd(png, info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeCompactPng(const TSurface& surface) {
  // The colours in the order they are met; a picture of more than a palette holds is saved
  // as EncodePng saves it.
  std::vector<png_color> palette;
  std::vector<std::uint32_t> known;
  const std::size_t count = static_cast<std::size_t>(surface.Width()) * static_cast<std::size_t>(surface.Height());
  // Every byte is written below before it is read.
  const std::unique_ptr<std::uint8_t[]> indices(new std::uint8_t[count]);
  const std::uint8_t* p = surface.Data();
  std::uint32_t last = 0xFFFFFFFF;
  std::uint8_t lastIndex = 0;
  for (std::size_t k = 0; k < count; ++k, p += 3) {
    const std::uint32_t rgb = static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    if (rgb != last) {
      const auto found = std::find(known.begin(), known.end(), rgb);
      if (found != known.end()) {
        lastIndex = static_cast<std::uint8_t>(found - known.begin());
      } else {
        if (known.size() == 256) return EncodePng(surface);
        known.push_back(rgb);
        palette.push_back(png_color{p[0], p[1], p[2]});
        lastIndex = static_cast<std::uint8_t>(known.size() - 1);
      }
      last = rgb;
    }
    indices[k] = lastIndex;
  }
  TPaletteJob job{};
  job.width = surface.Width();
  job.height = surface.Height();
  // Fewer bits a pixel where the colours allow: less for the compressor to go through.
  job.depth = palette.size() <= 2 ? 1 : palette.size() <= 4 ? 2 : palette.size() <= 16 ? 4 : 8;
  if (job.depth < 8) {
    // Packed in place, the pixels' bits from the high end of each byte: a row's bytes never
    // overtake its pixels, and each row starts on a byte.
    const std::size_t width = static_cast<std::size_t>(job.width);
    const int depth = job.depth;
    std::uint8_t* to = indices.get();
    for (std::size_t row = 0; row < static_cast<std::size_t>(job.height); ++row) {
      const std::uint8_t* from = indices.get() + row * width;
      if (depth == 4) {
        // The usual case, two pixels a byte, without the general loop's counting.
        for (std::size_t col = 0; col + 1 < width; col += 2)
          *to++ = static_cast<std::uint8_t>(from[col] << 4 | from[col + 1]);
        if (width % 2 != 0) *to++ = static_cast<std::uint8_t>(from[width - 1] << 4);
        continue;
      }
      unsigned byte = 0;
      int bits = 0;
      for (std::size_t col = 0; col < width; ++col) {
        byte = byte << depth | from[col];
        bits += depth;
        if (bits == 8) {
          *to++ = static_cast<std::uint8_t>(byte);
          byte = 0;
          bits = 0;
        }
      }
      if (bits > 0) *to++ = static_cast<std::uint8_t>(byte << (8 - bits));
    }
  }
  job.indices = indices.get();
  job.palette = palette.data();
  job.colours = static_cast<int>(palette.size());
  TPngJob& base = job.base;
  base.png = Png().createWriteStruct(PNG_LIBPNG_VER_STRING, &base, LeavePng, IgnorePngWarning);
  if (base.png != nullptr) base.info = Png().createInfoStruct(base.png);
  if (base.info == nullptr) {
    Png().destroyWriteStruct(&base.png, nullptr);
    throw TVyrError(file_msg::PngError("Out of memory"));
  }
  std::vector<std::uint8_t> out;
  const bool done = CompressPalettePng(job, out);
  Png().destroyWriteStruct(&base.png, &base.info);
  if (!done) throw TVyrError(file_msg::PngError(base.message));
  return out;
}

std::vector<std::uint8_t> EncodeJpeg(const TSurface& surface) {
  // The library only reads the rows, though its interface asks for writable ones.
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(surface.Height()));
  for (std::size_t row = 0; row < rows.size(); ++row) {
    rows[row] = const_cast<JSAMPLE*>(surface.Data() + row * surface.Stride());
  }
  // Room for the worst case, so that the library never has to grow the buffer: a buffer
  // it grows itself is only handed back on success and is lost on an error.
  const std::size_t paddedPixels = (static_cast<std::size_t>(surface.Width()) + 15) / 16 * 16 *
                                   ((static_cast<std::size_t>(surface.Height()) + 15) / 16 * 16);
  std::vector<std::uint8_t> out(paddedPixels * 6 + 65536);

  TJpegJob job{};
  job.buffer = out.data();
  job.size = out.size();
  job.rows = rows.data();
  const bool done = CompressJpeg(job, surface.Width(), surface.Height());
  Jpeg().destroyCompress(&job.cinfo);
  if (!done) throw TVyrError(file_msg::JpegError(job.errors.code));
  if (job.buffer != out.data()) {
    const std::unique_ptr<unsigned char, decltype(&std::free)> grown(job.buffer, &std::free);
    return std::vector<std::uint8_t>(grown.get(), grown.get() + job.size);
  }
  out.resize(job.size);
  return out;
}

namespace {

std::vector<std::uint8_t> EncodePngJob(const TSurface& surface, bool inRuns) {
  TPngJob job{};
  job.surface = &surface;
  job.inRuns = inRuns;
  job.png = Png().createWriteStruct(PNG_LIBPNG_VER_STRING, &job, LeavePng, IgnorePngWarning);
  if (job.png != nullptr) job.info = Png().createInfoStruct(job.png);
  if (job.info == nullptr) {
    Png().destroyWriteStruct(&job.png, nullptr);
    throw TVyrError(file_msg::PngError("Out of memory"));
  }
  std::vector<std::uint8_t> out;
  const bool done = CompressPng(job, out);
  Png().destroyWriteStruct(&job.png, &job.info);
  if (!done) throw TVyrError(file_msg::PngError(job.message));
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const TSurface& surface) { return EncodePngJob(surface, false); }

std::vector<std::uint8_t> EncodePngInRuns(const TSurface& surface) { return EncodePngJob(surface, true); }

void WriteBmpFile(const std::string& path, const TSurface& surface) {
  TSafeFileWriter writer(path);
  EncodeBmpInPieces(surface, [&writer](std::span<const std::uint8_t> piece) { writer.Write(piece); });
  writer.Commit();
}

void WriteJpegFile(const std::string& path, const TSurface& surface) { ReplaceFileSafely(path, EncodeJpeg(surface)); }

void WritePngFile(const std::string& path, const TSurface& surface) { ReplaceFileSafely(path, EncodePng(surface)); }

const TPictureFormat* PictureFormatOfPath(std::string_view path) {
  const auto slash = path.find_last_of('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return nullptr;
  std::string extension(name.substr(dot));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const TPictureFormat& format : kPictureFormats) {
    for (const std::string_view known : format.extensions) {
      if (!known.empty() && known == extension) return &format;
    }
  }
  return nullptr;
}

}  // namespace vyr
