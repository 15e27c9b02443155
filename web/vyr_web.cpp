// SPDX-License-Identifier: MIT
// The interpreter for the browser page: one session, as in one start of the editor, with
// its picture, error list and graphics window. The page hands texts over as UTF-8 with
// "\r\n" between lines and bytes as they are; every answer waits in an out slot that the
// page reads at once, before its next call.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bmp_encoder.h"
#include "lang.h"
#include "names.h"
#include "program_file.h"

namespace {

struct TSession {
  vyr::TPicture picture;
  vyr::TErrorList errors;
  vyr::TGraphicsState graphics;
};

TSession& TheSession() {
  static TSession session;
  return session;
}

enum TSlot { slText, slErrors, slFailure, slCount };
std::string slots[slCount];
int failingLine = 0;  // see vyr_failing_line
std::vector<std::uint8_t> bytesOut;
std::vector<std::uint8_t> canvasPixels;  // see vyr_canvas_pixels

std::string_view In(const char* data, int size) { return {data, static_cast<std::size_t>(size)}; }

std::string ErrorLines(const vyr::TErrorList& errors) {
  std::string out;
  for (const std::string& line : errors.lines) out.append(vyr::Cp932ToUtf8(line)).append("\n");
  return out;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* vyr_slot(int slot) { return slots[slot].data(); }
EMSCRIPTEN_KEEPALIVE int vyr_slot_size(int slot) { return static_cast<int>(slots[slot].size()); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vyr_bytes() { return bytesOut.data(); }
EMSCRIPTEN_KEEPALIVE int vyr_bytes_size() { return static_cast<int>(bytesOut.size()); }

// Runs the listing as the run command does. The normalised listing goes to the text slot,
// the error window's lines to the errors slot. Gives 0 when the error window is hidden after
// the run, 1 when it shows, 2 when the run failed (the message in the failure slot; the
// listing is as far as the run normalised it).
EMSCRIPTEN_KEEPALIVE int vyr_run(const char* utf8, int size) {
  TSession& s = TheSession();
  vyr::TTextListing listing(vyr::Utf8ToCp932(In(utf8, size)));
  int result = 0;
  slots[slFailure].clear();
  failingLine = 0;
  try {
    failingLine = vyr::RunProgram(listing, s.errors, s.graphics, s.picture).line;
    result = s.errors.visible ? 1 : 0;
  } catch (const vyr::TVyrError& e) {
    slots[slFailure] = e.what();
    result = 2;
  } catch (const std::bad_alloc&) {
    slots[slFailure] = "メモリが足りません";
    result = 2;
  }
  slots[slText] = vyr::Cp932ToMarkedUtf8(listing.Text());
  slots[slErrors] = ErrorLines(s.errors);
  return result;
}

// The line the last run could not run, counted from 1 in its normalised listing, for the page
// to mark; 0 when it met none, also when the error window still shows an earlier run's line.
EMSCRIPTEN_KEEPALIVE int vyr_failing_line() { return failingLine; }

// The error window's close button: empties its list and hides it.
EMSCRIPTEN_KEEPALIVE void vyr_close_errors() {
  TheSession().errors.Clear();
  TheSession().errors.Hide();
  slots[slErrors].clear();
}

// The picture, three bytes a pixel (red, green, blue), rows from the top.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vyr_pixels() { return TheSession().picture.Get().Data(); }
EMSCRIPTEN_KEEPALIVE int vyr_width() { return TheSession().picture.Get().Width(); }
EMSCRIPTEN_KEEPALIVE int vyr_height() { return TheSession().picture.Get().Height(); }

// The picture as a canvas's image data holds it, four bytes a pixel (red, green, blue and an
// opaque alpha), rows from the top. Made here rather than in the page's script, where a loop
// over the pixels costs several times as much, most of all before the script is warm.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vyr_canvas_pixels() {
  const auto& image = TheSession().picture.Get();
  const std::size_t count = static_cast<std::size_t>(image.Width()) * static_cast<std::size_t>(image.Height());
  canvasPixels.resize(count * 4);
  const std::uint8_t* from = image.Data();
  std::uint8_t* to = canvasPixels.data();
  for (std::size_t i = 0; i < count; ++i, from += 3, to += 4) {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
    to[3] = 255;
  }
  return canvasPixels.data();
}

EMSCRIPTEN_KEEPALIVE void vyr_clear_picture() { vyr::ClearPicture(TheSession().picture.Get()); }

// The bitmap file of the picture, to the bytes slot; gives its size.
EMSCRIPTEN_KEEPALIVE int vyr_bmp() {
  bytesOut = vyr::EncodeBmp(TheSession().picture.Get());
  return vyr_bytes_size();
}

// The text that a program file's bytes give, as the open command reads them, to the text slot;
// each second code of a character keeps its form mark, so that a save gives back its bytes.
EMSCRIPTEN_KEEPALIVE int vyr_open(const char* bytes, int size) {
  slots[slText] = vyr::Cp932ToMarkedUtf8(vyr::ProgramTextFromBytes(In(bytes, size)));
  return vyr_slot_size(slText);
}

// The text of code page 932 bytes that the list itself put on the clipboard, marks included,
// to the text slot.
EMSCRIPTEN_KEEPALIVE int vyr_list_text(const char* bytes, int size) {
  slots[slText] = vyr::Cp932ToMarkedUtf8(In(bytes, size));
  return vyr_slot_size(slText);
}

// The program file's bytes for the text, to the bytes slot; gives their number.
EMSCRIPTEN_KEEPALIVE int vyr_save(const char* utf8, int size) {
  const std::string cp932 = vyr::Utf8ToCp932(In(utf8, size));
  bytesOut.assign(cp932.begin(), cp932.end());
  return vyr_bytes_size();
}

// A text from outside the list (typed, pasted, dropped) as the list can hold it: each
// character in its preferred form, with no mark, and every character that code page 932
// lacks as "?".
EMSCRIPTEN_KEEPALIVE int vyr_storable(const char* utf8, int size) {
  slots[slText] = vyr::Cp932ToUtf8(vyr::Utf8ToCp932(vyr::WithoutFormMarks(In(utf8, size))));
  return vyr_slot_size(slText);
}

// The name a download takes: the extension rule applied to the name, to the text slot. The
// extension ends with a zero byte.
EMSCRIPTEN_KEEPALIVE int vyr_with_extension(const char* name, int size, const char* extension) {
  slots[slText] = vyr::ApplyExtensionRule(In(name, size), extension);
  return vyr_slot_size(slText);
}

// The base name of a file name, to the text slot.
EMSCRIPTEN_KEEPALIVE int vyr_base_name(const char* name, int size) {
  slots[slText] = vyr::BaseName(In(name, size));
  return vyr_slot_size(slText);
}

}  // extern "C"
