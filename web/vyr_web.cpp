// SPDX-License-Identifier: MIT
// The interpreter for the browser page: one session, as in one start of the editor, with
// its picture, error list and graphics window. The page hands texts over as UTF-8 with
// "\r\n" between lines and bytes as they are; every answer waits in an out slot that the
// page reads at once, before its next call.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "bmp_encoder.h"
#include "describe.h"
#include "lang.h"
#include "names.h"
#include "program_file.h"

namespace {

struct TSession {
  vyr::TPicture picture;
  vyr::TErrorList errors;
  vyr::TGraphicsState graphics;
  vyr::TPictureDescription description;
  // The run under way, taken a line at a time: the listing it normalised and reads, and the
  // walk over it, both kept until the run is finished.
  std::unique_ptr<vyr::TTextListing> listing;
  std::unique_ptr<vyr::TRunWalk> walk;
  vyr::TRunStep step;  // the line the walk took last
};

TSession& TheSession() {
  static TSession session;
  return session;
}

enum TSlot { slText, slErrors, slFailure, slStep, slDescription, slCount };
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

// A failure that is not the language's (memory, a font that cannot be read) ends the walk
// where it stands, with the message in the failure slot.
template <typename TAction>
bool Guarded(TAction action) {
  try {
    action();
    return true;
  } catch (const vyr::TVyrError& e) {
    slots[slFailure] = e.what();
  } catch (const std::bad_alloc&) {
    slots[slFailure] = "メモリが足りません";
  }
  TheSession().walk.reset();
  return false;
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* vyr_slot(int slot) { return slots[slot].data(); }
EMSCRIPTEN_KEEPALIVE int vyr_slot_size(int slot) { return static_cast<int>(slots[slot].size()); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vyr_bytes() { return bytesOut.data(); }
EMSCRIPTEN_KEEPALIVE int vyr_bytes_size() { return static_cast<int>(bytesOut.size()); }

// Starts a run of the listing as the run command starts it: the walk normalises the listing
// (to the text slot) and clears the picture, unless the run ends before its first line. Gives
// 1 when a line is left to take, 0 when the run has ended already. An earlier walk not
// finished is dropped.
EMSCRIPTEN_KEEPALIVE int vyr_walk_start(const char* utf8, int size) {
  TSession& s = TheSession();
  s.walk.reset();
  slots[slFailure].clear();
  failingLine = 0;
  s.step = {};
  const bool started = Guarded([&] {
    s.listing = std::make_unique<vyr::TTextListing>(vyr::Utf8ToCp932(In(utf8, size)));
    s.walk = std::make_unique<vyr::TRunWalk>(*s.listing, s.errors, s.graphics, s.picture);
    // The walk clears the picture exactly when it has a line to take.
    if (!s.walk->Finished()) s.description.Clear();
  });
  // With no listing made (no memory for it), the text goes back as it came, so that the list
  // loses nothing.
  slots[slText] = s.listing ? vyr::Cp932ToMarkedUtf8(s.listing->Text()) : std::string(In(utf8, size));
  return started && !s.walk->Finished() ? 1 : 0;
}

// Takes the next line of the walk: gives its number, or 0 when no line is left. The line's
// kind and values are at vyr_step_kind and vyr_step_values, a TEXT's text in the step slot
// (UTF-8); vyr_walk_running tells whether a line is left after it.
EMSCRIPTEN_KEEPALIVE int vyr_walk_step() {
  TSession& s = TheSession();
  if (!s.walk || s.walk->Finished()) return 0;
  s.step = {};
  if (!Guarded([&] {
        s.step = s.walk->Step();
        s.description.Take(*s.walk, s.step);
      })) {
    return 0;
  }
  slots[slStep] = vyr::Cp932ToUtf8(s.step.text);
  return s.step.line;
}

EMSCRIPTEN_KEEPALIVE int vyr_walk_running() {
  const TSession& s = TheSession();
  return s.walk && !s.walk->Finished() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int vyr_step_kind() { return TheSession().step.kind; }
// The values the step's statement was handed, vyr::kMaxArgCount of them.
EMSCRIPTEN_KEEPALIVE const std::int32_t* vyr_step_values() { return TheSession().step.values.data(); }

// Finishes the run, where the walk has taken it or, stopped half way, where it stands: the
// picture as far as drawn, the listing as normalised (to the text slot), no error for the
// lines not taken. The error window's lines go to the errors slot. Gives 0 when the error
// window is hidden after the run, 1 when it shows, 2 when the run failed (the message in the
// failure slot).
EMSCRIPTEN_KEEPALIVE int vyr_walk_finish() {
  TSession& s = TheSession();
  const bool failed = !slots[slFailure].empty();
  failingLine = s.walk ? s.walk->Result().line : 0;
  s.walk.reset();
  if (s.listing) slots[slText] = vyr::Cp932ToMarkedUtf8(s.listing->Text());
  s.listing.reset();
  slots[slErrors] = ErrorLines(s.errors);
  if (failed) return 2;
  return s.errors.visible ? 1 : 0;
}

// Runs the listing as the run command does: the walk taken to its end at once. Gives what
// vyr_walk_finish gives, with the same slots.
EMSCRIPTEN_KEEPALIVE int vyr_run(const char* utf8, int size) {
  if (vyr_walk_start(utf8, size) == 1) {
    while (vyr_walk_step() > 0 && vyr_walk_running() == 1) {
    }
  }
  return vyr_walk_finish();
}

// The picture's description: a line for each statement that drew on it since it was last
// cleared (see TPictureDescription), to the description slot; gives its size.
EMSCRIPTEN_KEEPALIVE int vyr_description() {
  slots[slDescription] = TheSession().description.Text();
  return vyr_slot_size(slDescription);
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

EMSCRIPTEN_KEEPALIVE void vyr_clear_picture() {
  vyr::ClearPicture(TheSession().picture.Get());
  TheSession().description.Clear();
}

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
