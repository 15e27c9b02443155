// SPDX-License-Identifier: MIT
// libpng, loaded at the first PNG written or read (see loaded_library.h): a run that saves
// a BMP never loads it.
#pragma once

#include <png.h>

#include <csetjmp>

#include "loaded_library.h"

namespace vyr {

// Each member has the type of the libpng function it stands for, through decltype, and stays null
// until Png's lambda fills it from the loaded library.
struct TLibPng {
  decltype(&png_create_write_struct) createWriteStruct = nullptr;
  decltype(&png_create_read_struct) createReadStruct = nullptr;
  decltype(&png_create_info_struct) createInfoStruct = nullptr;
  decltype(&png_destroy_write_struct) destroyWriteStruct = nullptr;
  decltype(&png_destroy_read_struct) destroyReadStruct = nullptr;
  // Used by PngEscape in place of png_jmpbuf, a macro over png_set_longjmp_fn that cannot itself
  // be looked up in a loaded library.
  decltype(&png_set_longjmp_fn) setLongjmpFn = nullptr;
  // Called by TakePngBytes to report a file that ends early; it leaves through the error callback.
  decltype(&png_error) error = nullptr;
  decltype(&png_get_error_ptr) getErrorPtr = nullptr;
  decltype(&png_get_io_ptr) getIoPtr = nullptr;
  decltype(&png_set_write_fn) setWriteFn = nullptr;
  // Lets DecodePng feed the library from memory through TakePngBytes.
  decltype(&png_set_read_fn) setReadFn = nullptr;
  decltype(&png_set_IHDR) setIhdr = nullptr;
  decltype(&png_set_PLTE) setPlte = nullptr;
  decltype(&png_set_compression_level) setCompressionLevel = nullptr;
  decltype(&png_set_compression_strategy) setCompressionStrategy = nullptr;
  decltype(&png_set_filter) setFilter = nullptr;
  decltype(&png_write_info) writeInfo = nullptr;
  decltype(&png_write_row) writeRow = nullptr;
  decltype(&png_write_end) writeEnd = nullptr;
  decltype(&png_read_info) readInfo = nullptr;
  decltype(&png_get_image_width) getImageWidth = nullptr;
  decltype(&png_get_image_height) getImageHeight = nullptr;
  decltype(&png_get_bit_depth) getBitDepth = nullptr;
  decltype(&png_get_color_type) getColorType = nullptr;
  // The read transformations ReadPngPixels asks for; they take effect at readUpdateInfo, so they
  // are set before it.
  decltype(&png_set_palette_to_rgb) setPaletteToRgb = nullptr;
  decltype(&png_set_filler) setFiller = nullptr;
  decltype(&png_set_interlace_handling) setInterlaceHandling = nullptr;
  decltype(&png_read_update_info) readUpdateInfo = nullptr;
  decltype(&png_read_image) readImage = nullptr;
};

// The table of libpng's functions, from LoadedLibrary, given the library's file name, the texts
// "PNG を扱う" and "libpng16-16", and a lambda that fills the table from the handle h.
inline const TLibPng& Png() {
  return LoadedLibrary<TLibPng>("libpng16.so.16", "PNG を扱う", "libpng16-16", [](TLibPng& f, void* h, bool& all) {
    // Each name must be the exported symbol whose type the member's decltype gives: a name paired
    // with the wrong member would call a function through the wrong type. The flag all is passed
    // to every call.
    TakeFunction(h, "png_create_write_struct", f.createWriteStruct, all);
    TakeFunction(h, "png_create_read_struct", f.createReadStruct, all);
    TakeFunction(h, "png_create_info_struct", f.createInfoStruct, all);
    TakeFunction(h, "png_destroy_write_struct", f.destroyWriteStruct, all);
    TakeFunction(h, "png_destroy_read_struct", f.destroyReadStruct, all);
    TakeFunction(h, "png_set_longjmp_fn", f.setLongjmpFn, all);
    TakeFunction(h, "png_error", f.error, all);
    TakeFunction(h, "png_get_error_ptr", f.getErrorPtr, all);
    TakeFunction(h, "png_get_io_ptr", f.getIoPtr, all);
    TakeFunction(h, "png_set_write_fn", f.setWriteFn, all);
    TakeFunction(h, "png_set_read_fn", f.setReadFn, all);
    TakeFunction(h, "png_set_IHDR", f.setIhdr, all);
    TakeFunction(h, "png_set_PLTE", f.setPlte, all);
    TakeFunction(h, "png_set_compression_level", f.setCompressionLevel, all);
    TakeFunction(h, "png_set_compression_strategy", f.setCompressionStrategy, all);
    TakeFunction(h, "png_set_filter", f.setFilter, all);
    TakeFunction(h, "png_write_info", f.writeInfo, all);
    TakeFunction(h, "png_write_row", f.writeRow, all);
    TakeFunction(h, "png_write_end", f.writeEnd, all);
    TakeFunction(h, "png_read_info", f.readInfo, all);
    TakeFunction(h, "png_get_image_width", f.getImageWidth, all);
    TakeFunction(h, "png_get_image_height", f.getImageHeight, all);
    TakeFunction(h, "png_get_bit_depth", f.getBitDepth, all);
    TakeFunction(h, "png_get_color_type", f.getColorType, all);
    TakeFunction(h, "png_set_palette_to_rgb", f.setPaletteToRgb, all);
    TakeFunction(h, "png_set_filler", f.setFiller, all);
    TakeFunction(h, "png_set_interlace_handling", f.setInterlaceHandling, all);
    TakeFunction(h, "png_read_update_info", f.readUpdateInfo, all);
    TakeFunction(h, "png_read_image", f.readImage, all);
  });
}

// What png_jmpbuf gives: the place the library's errors jump back to, for setjmp, and for
// the error callback's own longjmp (the library hands back the place already set).
inline std::jmp_buf& PngEscape(png_structp png) { return *Png().setLongjmpFn(png, std::longjmp, sizeof(std::jmp_buf)); }

}  // namespace vyr
