// SPDX-License-Identifier: MIT
#include "picture_files.h"

#include <gtest/gtest.h>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <cstddef>
#include <cstdio>

#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "message_texts.h"
#include "scratch_folder.h"
#include "surface.h"
#include "types.h"

namespace vyr {
namespace {

using TBytes = std::vector<std::uint8_t>;
using testing::ReadBytes;
using testing::TScratchFolder;
using testing::WriteBytes;

// Smooth colour ramps for the lossy coder, with solid squares of pure colours on top.
TSurface TestPicture() {
  // The later tests expect this surface to be 641 by 481 pixels.
  TSurface surface(kPictureWidth, kPictureHeight);
  for (int row = 0; row < surface.Height(); ++row) {
    for (int col = 0; col < surface.Width(); ++col) {
      // MakeColor takes red, green, blue. Red climbs with the column from 0 at column 0 to 255 at
      // column 640, green with the row to 255 at row 480, and blue falls with col + row: 255 at
      // the top left, 0 at (640, 480), where 1120 * 255 / 1120 is 255.
      surface.SetPixel(col, row,
                       MakeColor(static_cast<std::uint8_t>(col * 255 / 640), static_cast<std::uint8_t>(row * 255 / 480),
                                 static_cast<std::uint8_t>(255 - (col + row) * 255 / 1120)));
    }
  }
  const TColor squares[] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0x00FFFF};
  // Square i covers rows 200 to 263 and columns 16 + 100i to 79 + 100i, 64 pixels a side; its
  // middle, row 232 and column 48 + 100i, is the point the JPEG test samples.
  for (int i = 0; i < 6; ++i) {
    for (int row = 200; row < 264; ++row) {
      for (int col = 16 + i * 100; col < 80 + i * 100; ++col) surface.SetPixel(col, row, squares[i]);
    }
  }
  return surface;
}

// The surface's bytes, rows from the top, red, green, blue.
TBytes PixelsOf(const TSurface& surface) {
  // Takes Stride * Height bytes, so it equals a decoder's packed rows only while Stride is exactly
  // three bytes a pixel; the JPEG test's size check relies on that.
  return TBytes(surface.Data(), surface.Data() + surface.Stride() * static_cast<std::size_t>(surface.Height()));
}

std::uint32_t Le32(const TBytes& bytes, std::size_t at) {
  // The top byte is widened to 32 bits before its shift, because a byte promotes to int and 255 <<
  // 24 would not fit in a signed int.
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

std::string AsString(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(EncodeBmp, WritesTheHeaderAndBottomUpPaddedRows) {
  // Each 3-pixel row is 9 bytes, padded to 12; two rows make 24 bytes after the 54 header bytes,
  // 78 in all, which is the size at bytes 2 to 5. Pixel (1, 1) is never set and comes out as 255,
  // 255, 255.
  TSurface surface(3, 2);
  surface.SetPixel(0, 0, MakeColor(255, 0, 0));
  surface.SetPixel(1, 0, MakeColor(0, 255, 0));
  surface.SetPixel(2, 0, MakeColor(0, 0, 255));
  surface.SetPixel(0, 1, MakeColor(1, 2, 3));
  surface.SetPixel(2, 1, MakeColor(0, 0, 0));
  const TBytes expected = {
      'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                           // file header
      40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,                         // size, width, height, planes, depth
      0, 0, 0, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // no compression,
                                                                                // image size, the rest 0
      3, 2, 1, 255, 255, 255, 0, 0, 0, 0, 0, 0,                                 // bottom row, blue green red, padding
      0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,                                 // top row
  };
  // The bottom row is stored first, each pixel as blue, green, red: MakeColor(1, 2, 3) is written
  // 3, 2, 1.
  EXPECT_EQ(EncodeBmp(surface), expected);
}

// A reader for just the bitmaps the writer makes: 24 bits a pixel, bottom-up rows.
TBytes DecodeBmp(const TBytes& file, int& width, int& height) {
  EXPECT_EQ(file.at(0), 'B');
  EXPECT_EQ(file.at(1), 'M');
  // The size field must match the whole file, and the pixel offset is read from byte 10.
  EXPECT_EQ(Le32(file, 2), file.size());
  const std::uint32_t offset = Le32(file, 10);
  width = static_cast<int>(Le32(file, 18));
  height = static_cast<int>(Le32(file, 22));
  // Byte 28 holds the bits a pixel.
  EXPECT_EQ(file.at(28), 24);
  // Rows are rounded up to a multiple of four bytes: width 641 gives 1923 bytes, stored as 1924.
  const std::size_t rowSize = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  EXPECT_EQ(Le32(file, 34), rowSize * height);
  // Nothing may follow the last row.
  EXPECT_EQ(offset + rowSize * height, file.size());
  TBytes pixels;
  // The last stored row is the top of the picture, so walking the rows downwards yields top-down
  // output; blue, green, red is turned into red, green, blue to match PixelsOf.
  for (int row = height - 1; row >= 0; --row) {
    const std::size_t start = offset + static_cast<std::size_t>(row) * rowSize;
    for (int col = 0; col < width; ++col) {
      const std::size_t at = start + static_cast<std::size_t>(col) * 3;
      pixels.insert(pixels.end(), {file.at(at + 2), file.at(at + 1), file.at(at)});
    }
    // Every padding byte must be zero.
    for (std::size_t pad = static_cast<std::size_t>(width) * 3; pad < rowSize; ++pad)
      EXPECT_EQ(file.at(start + pad), 0);
  }
  return pixels;
}

TEST(EncodeBmp, CarriesThePicturePixelForPixel) {
  const TSurface picture = TestPicture();
  const TBytes file = EncodeBmp(picture);
  // 1924 bytes a row, 481 rows, after a 54-byte header.
  EXPECT_EQ(file.size(), 54u + 1924u * 481u);
  int width = 0;
  int height = 0;
  EXPECT_EQ(DecodeBmp(file, width, height), PixelsOf(picture));
  EXPECT_EQ(width, 641);
  EXPECT_EQ(height, 481);
  // Bytes 38 to 53 are the header's resolution and palette counts, all written as zero.
  for (std::size_t at = 38; at < 54; ++at) EXPECT_EQ(file[at], 0) << "byte " << at;
}

// The manager comes first, so the err pointer libjpeg hands back, which points at it, can be cast
// to the whole struct to reach the jump buffer.
struct TJpegDecodeErrors {
  jpeg_error_mgr manager;
  std::jmp_buf escape;
};

// Replaces libjpeg's default error exit, which ends the process, with a jump back to the setjmp in
// RunJpegDecoder.
[[noreturn]] void LeaveDecoder(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TJpegDecodeErrors*>(cinfo->err)->escape, 1);
}

struct TDecodedJpeg {
  int width = 0;
  int height = 0;
  int components = 0;
  TBytes pixels;
};

// The job lives in the caller, so that after a jump back DecodeJpeg can still destroy cinfo; out
// points at the result being filled.
struct TJpegDecodeJob {
  jpeg_decompress_struct cinfo;
  TJpegDecodeErrors errors;
  TDecodedJpeg* out;
};

bool RunJpegDecoder(TJpegDecodeJob& job, const TBytes& file) {
  // The error manager must be set before jpeg_create_decompress, which uses it, and the setjmp
  // must come before the first call that can fail, so that every error returns false.
  job.cinfo.err = jpeg_std_error(&job.errors.manager);
  job.errors.manager.error_exit = LeaveDecoder;
  if (setjmp(job.errors.escape) != 0) return false;
  jpeg_create_decompress(&job.cinfo);
  jpeg_mem_src(&job.cinfo, file.data(), file.size());
  jpeg_read_header(&job.cinfo, TRUE);
  // Asks for RGB output whatever the file stores, so each row is width * 3 bytes in PixelsOf's
  // order.
  job.cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&job.cinfo);
  job.out->width = static_cast<int>(job.cinfo.output_width);
  job.out->height = static_cast<int>(job.cinfo.output_height);
  // num_components is the count stored in the file, not in the output; a colour encoding gives 3.
  job.out->components = job.cinfo.num_components;
  job.out->pixels.resize(static_cast<std::size_t>(job.cinfo.output_width) * job.cinfo.output_height * 3);
  // Reads one scanline at a time straight into its place in pixels.
  while (job.cinfo.output_scanline < job.cinfo.output_height) {
    JSAMPROW row =
        job.out->pixels.data() + static_cast<std::size_t>(job.cinfo.output_scanline) * job.cinfo.output_width * 3;
    jpeg_read_scanlines(&job.cinfo, &row, 1);
  }
  jpeg_finish_decompress(&job.cinfo);
  return true;
}

TDecodedJpeg DecodeJpeg(const TBytes& file) {
  TDecodedJpeg decoded;
  // Value-initialised so that cinfo starts zeroed.
  TJpegDecodeJob job{};
  job.out = &decoded;
  EXPECT_TRUE(RunJpegDecoder(job, file));
  jpeg_destroy_decompress(&job.cinfo);
  return decoded;
}

TEST(EncodeJpeg, DecodesToThePictureWithinTheLossesOfQuality90) {
  const TSurface picture = TestPicture();
  const TBytes file = EncodeJpeg(picture);
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(AsString(TBytes(file.begin(), file.begin() + 4)), "\xFF\xD8\xFF\xE0");  // JFIF
  const TDecodedJpeg decoded = DecodeJpeg(file);
  ASSERT_EQ(decoded.width, 641);
  ASSERT_EQ(decoded.height, 481);
  EXPECT_EQ(decoded.components, 3);

  const TBytes original = PixelsOf(picture);
  ASSERT_EQ(decoded.pixels.size(), original.size());
  double total = 0;
  // The bytes promote to int before subtracting, so the difference can be negative and std::abs
  // sees it; the mean error over all bytes must stay under 2.
  for (std::size_t i = 0; i < original.size(); ++i) total += std::abs(decoded.pixels[i] - original[i]);
  EXPECT_LT(total / static_cast<double>(original.size()), 2.0);
  // The middle of each solid square keeps its colour closely.
  for (int i = 0; i < 6; ++i) {
    // Offset of square i's middle, row 232 and column 48 + 100i, in both buffers.
    const std::size_t at = (232 * picture.Stride()) + static_cast<std::size_t>(48 + i * 100) * 3;
    for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(decoded.pixels[at + c], original[at + c], 4) << "square " << i;
  }
}

TEST(EncodeJpeg, AWhitePictureStaysWhite) {
  // A new surface is white; every decoded byte must be 254 or 255, allowing one step of rounding.
  const TDecodedJpeg decoded = DecodeJpeg(EncodeJpeg(TSurface(kPictureWidth, kPictureHeight)));
  ASSERT_EQ(decoded.width, 641);
  ASSERT_EQ(decoded.height, 481);
  for (const std::uint8_t value : decoded.pixels) ASSERT_GE(value, 254);
}

bool HasProgram(const std::string& name) {
  // The shell's command -v exits with 0 only when it finds the program.
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The encoder takes the library's defaults and sets only quality, baseline and DCT method,
// so it writes what the library's own command-line encoder writes with those options.
TEST(EncodeJpeg, EqualsTheLibrarysOwnEncoderByteForByte) {
  if (!HasProgram("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
  const TScratchFolder folder;
  const TSurface picture = TestPicture();
  // A binary PPM header, width, height and maximum value, followed by the same top-down RGB bytes
  // the encoder gets.
  const std::string header = "P6\n641 481\n255\n";
  WriteBytes(folder / "picture.ppm", header + AsString(PixelsOf(picture)));
  const std::string command = "cjpeg -quality 90 -dct float -baseline -outfile '" + (folder / "cjpeg.jpg") + "' '" +
                              (folder / "picture.ppm") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const TBytes ours = EncodeJpeg(picture);
  // EXPECT_TRUE on == keeps a failure from printing both encodings in full.
  EXPECT_TRUE(AsString(ours) == ReadBytes(folder / "cjpeg.jpg")) << "the encodings differ";
}

TEST(EncodeJpeg, ReportsTheLibrarysMessageNumber) {
  try {
    // libjpeg rejects a 0 by 0 picture with JERR_EMPTY_IMAGE, and the thrown text must be the one
    // JpegErrorText gives for that number.
    EncodeJpeg(TSurface(0, 0));
    ADD_FAILURE() << "encoded an empty picture";
  } catch (const TVyrError& e) {
    EXPECT_EQ(e.what(), testing::JpegErrorText(JERR_EMPTY_IMAGE));
  }
}

TEST(WriteJpegFile, AnEncoderErrorKeepsTheOldFile) {
  const TScratchFolder folder;
  WriteBytes(folder / "pic.jpg", "old picture");
  // A failed encoding must leave the old bytes in place, and for a new name it must create no
  // file, so afterwards the folder holds only pic.jpg.
  EXPECT_THROW(WriteJpegFile(folder / "pic.jpg", TSurface(0, 0)), TVyrError);
  EXPECT_EQ(ReadBytes(folder / "pic.jpg"), "old picture");
  EXPECT_THROW(WriteJpegFile(folder / "new.jpg", TSurface(0, 0)), TVyrError);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"pic.jpg"});
}

struct TDecodedPng {
  png_image image;
  TBytes pixels;
};

TDecodedPng DecodePng(const TBytes& file) {
  TDecodedPng decoded{};
  // libpng's simplified reader needs the version set before it reads the header.
  decoded.image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&decoded.image, file.data(), file.size()) == 0) {
    ADD_FAILURE() << decoded.image.message;
    return decoded;
  }
  // The format is set only after the header is read, so that the finish call converts to 3 bytes a
  // pixel; row stride 0 means rows packed at width * 3.
  decoded.image.format = PNG_FORMAT_RGB;
  decoded.pixels.resize(PNG_IMAGE_SIZE(decoded.image));
  if (png_image_finish_read(&decoded.image, nullptr, decoded.pixels.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << decoded.image.message;
  }
  return decoded;
}

TEST(EncodePng, IsAn8BitRgbImageWithoutInterlace) {
  const TBytes file = EncodePng(TSurface(5, 3));
  ASSERT_GE(file.size(), 33u);
  // The 8-byte signature, then IHDR's length of 13, big-endian, and its type.
  EXPECT_EQ(AsString(TBytes(file.begin(), file.begin() + 16)), std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16));
  const auto be32 = [&](std::size_t at) {
    // The top byte is widened before its shift, as in Le32.
    return (std::uint32_t{file[at]} << 24) | (file[at + 1] << 16) | (file[at + 2] << 8) | file[at + 3];
  };
  // Width and height follow the chunk type, at bytes 16 and 20.
  EXPECT_EQ(be32(16), 5u);
  EXPECT_EQ(be32(20), 3u);
  EXPECT_EQ(file[24], 8);  // bits per component
  EXPECT_EQ(file[25], 2);  // RGB
  EXPECT_EQ(file[28], 0);  // no interlace
}

TEST(EncodePng, DecodesToTheSamePixels) {
  const TSurface picture = TestPicture();
  // Both PNG encoders must give the same pixels back.
  for (const auto encode : {EncodePng, EncodePngInRuns}) {
    const TDecodedPng decoded = DecodePng(encode(picture));
    EXPECT_EQ(decoded.image.width, 641u);
    EXPECT_EQ(decoded.image.height, 481u);
    EXPECT_TRUE(decoded.pixels == PixelsOf(picture)) << "the pixels differ";
  }
}

TEST(EncodePng, ReportsTheLibrarysError) {
  try {
    EncodePng(TSurface(0, 0));
    ADD_FAILURE() << "encoded an empty picture";
  } catch (const TVyrError& e) {
    // rfind from position 0 returns 0 only when the message starts with the prefix.
    EXPECT_EQ(std::string(e.what()).rfind(testing::kPngErrorPrefixText, 0), 0u) << e.what();
  }
}

TEST(WritePictureFiles, WriteTheEncodingsAndReplaceOldFiles) {
  const TScratchFolder folder;
  const TSurface picture = TestPicture();
  // The old contents must be replaced, and the names check shows nothing else was left in the
  // folder.
  WriteBytes(folder / "pic.bmp", "old");
  WriteBmpFile(folder / "pic.bmp", picture);
  WriteJpegFile(folder / "pic.jpg", picture);
  WritePngFile(folder / "pic.png", picture);
  EXPECT_TRUE(ReadBytes(folder / "pic.bmp") == AsString(EncodeBmp(picture)));
  EXPECT_TRUE(ReadBytes(folder / "pic.jpg") == AsString(EncodeJpeg(picture)));
  EXPECT_TRUE(ReadBytes(folder / "pic.png") == AsString(EncodePng(picture)));
  EXPECT_EQ(folder.Names(), (std::vector<std::string>{"pic.bmp", "pic.jpg", "pic.png"}));
}

// The extension is the last name's, in any case; the word is one exact spelling.
TEST(PictureFormats, TheExtensionOrTheWordChoosesTheWriter) {
  // The extension of the last name is compared in any case: "dir/.png" is PNG, "x.gif.bmp" takes
  // only its last extension, "pic.png/x" has none in its last name.
  const struct {
    const char* path;
    TPictureWriter writer;  // null: no format
  } paths[] = {
      {"a.bmp", WriteBmpFile},     {"b.PNG", WritePngFile},   {"c.jpg", WriteJpegFile},
      {"d.JPEG", WriteJpegFile},   {"e.Jpeg", WriteJpegFile}, {"dir/.png", WritePngFile},
      {"x.gif.bmp", WriteBmpFile}, {"x.png.gif", nullptr},    {"pic.png/x", nullptr},
      {"noext", nullptr},          {"x.", nullptr},           {"", nullptr},
      {"x.pngx", nullptr},         {"x.jp", nullptr},
  };
  for (const auto& c : paths) {
    const TPictureFormat* format = PictureFormatOfPath(c.path);
    EXPECT_EQ(format != nullptr ? format->write : nullptr, c.writer) << c.path;
  }
  // A word must be one of three lower-case spellings without a dot; "jpeg" works as an extension
  // but not as a word.
  const struct {
    const char* word;
    TPictureWriter writer;
  } words[] = {
      {"bmp", WriteBmpFile}, {"jpg", WriteJpegFile}, {"png", WritePngFile}, {"jpeg", nullptr},
      {"PNG", nullptr},      {".png", nullptr},      {"", nullptr},
  };
  for (const auto& c : words) {
    const TPictureFormat* format = PictureFormatOfWord(c.word);
    EXPECT_EQ(format != nullptr ? format->write : nullptr, c.writer) << c.word;
  }
}

TEST(WritePictureFiles, RefuseAFolderAsTheName) {
  const TScratchFolder folder;
  const std::string path = folder / "pic.bmp";
  // A folder already stands where the file would go.
  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
  try {
    WriteBmpFile(path, TSurface(2, 2));
    ADD_FAILURE() << "wrote over a folder";
  } catch (const TVyrError& e) {
    // The message names the path as given.
    EXPECT_EQ(e.what(), testing::CannotCreateText(path));
  }
}

}  // namespace
}  // namespace vyr
