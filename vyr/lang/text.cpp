// SPDX-License-Identifier: MIT
#include "text.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "codec.h"
#include "font_memory.h"
#include "glyph_source.h"
#include "loaded_library.h"

namespace vyr {
namespace {

// The face the picture's text is set in, and the one that stands in for it where it is not
// installed.
constexpr std::string_view kPictureFace = "ＭＳ Ｐゴシック";
constexpr std::string_view kStandInFace = "IPAPGothic";
constexpr std::string_view kStandInPackage = "fonts-ipafont-gothic";

// Upper bound on the memory of rendered glyphs; when a new glyph would pass it the cache
// starts again empty. A picture's text needs a few hundred glyphs at most, far below it.
constexpr std::size_t kMaxCachedBytes = std::size_t{8} << 20;
// What a hash map spends on one entry besides the glyph itself, roughly.
constexpr std::size_t kEntryOverhead = 32;

struct TFontconfig {
  decltype(&FcInit) init = nullptr;
  decltype(&FcPatternCreate) patternCreate = nullptr;
  decltype(&FcPatternDestroy) patternDestroy = nullptr;
  decltype(&FcPatternAddString) patternAddString = nullptr;
  decltype(&FcPatternAddInteger) patternAddInteger = nullptr;
  decltype(&FcPatternAddBool) patternAddBool = nullptr;
  decltype(&FcPatternGetString) patternGetString = nullptr;
  decltype(&FcPatternGetInteger) patternGetInteger = nullptr;
  decltype(&FcPatternGetBool) patternGetBool = nullptr;
  decltype(&FcConfigSubstitute) configSubstitute = nullptr;
  decltype(&FcDefaultSubstitute) defaultSubstitute = nullptr;
  decltype(&FcFontMatch) fontMatch = nullptr;
  decltype(&FcStrCmpIgnoreCase) strCmpIgnoreCase = nullptr;
  decltype(&FcConfigGetCurrent) configGetCurrent = nullptr;
  decltype(&FcConfigGetConfigFiles) configGetConfigFiles = nullptr;
  decltype(&FcConfigGetConfigDirs) configGetConfigDirs = nullptr;
  decltype(&FcConfigGetFontDirs) configGetFontDirs = nullptr;
  decltype(&FcStrListNext) strListNext = nullptr;
  decltype(&FcStrListDone) strListDone = nullptr;
};

// Loaded at the first text whose face is not remembered, FreeType at the first text.
const TFontconfig& Fc() {
  return LoadedLibrary<TFontconfig>("libfontconfig.so.1", "文字を描く", "libfontconfig1",
                                    [](TFontconfig& f, void* h, bool& all) {
                                      TakeFunction(h, "FcInit", f.init, all);
                                      TakeFunction(h, "FcPatternCreate", f.patternCreate, all);
                                      TakeFunction(h, "FcPatternDestroy", f.patternDestroy, all);
                                      TakeFunction(h, "FcPatternAddString", f.patternAddString, all);
                                      TakeFunction(h, "FcPatternAddInteger", f.patternAddInteger, all);
                                      TakeFunction(h, "FcPatternAddBool", f.patternAddBool, all);
                                      TakeFunction(h, "FcPatternGetString", f.patternGetString, all);
                                      TakeFunction(h, "FcPatternGetInteger", f.patternGetInteger, all);
                                      TakeFunction(h, "FcPatternGetBool", f.patternGetBool, all);
                                      TakeFunction(h, "FcConfigSubstitute", f.configSubstitute, all);
                                      TakeFunction(h, "FcDefaultSubstitute", f.defaultSubstitute, all);
                                      TakeFunction(h, "FcFontMatch", f.fontMatch, all);
                                      TakeFunction(h, "FcStrCmpIgnoreCase", f.strCmpIgnoreCase, all);
                                      TakeFunction(h, "FcConfigGetCurrent", f.configGetCurrent, all);
                                      TakeFunction(h, "FcConfigGetConfigFiles", f.configGetConfigFiles, all);
                                      TakeFunction(h, "FcConfigGetConfigDirs", f.configGetConfigDirs, all);
                                      TakeFunction(h, "FcConfigGetFontDirs", f.configGetFontDirs, all);
                                      TakeFunction(h, "FcStrListNext", f.strListNext, all);
                                      TakeFunction(h, "FcStrListDone", f.strListDone, all);
                                    });
}

struct TFreeType {
  decltype(&FT_Init_FreeType) initFreeType = nullptr;
  decltype(&FT_Done_FreeType) doneFreeType = nullptr;
  decltype(&FT_New_Face) newFace = nullptr;
  decltype(&FT_Done_Face) doneFace = nullptr;
  decltype(&FT_Get_Sfnt_Table) getSfntTable = nullptr;
  decltype(&FT_Get_Char_Index) getCharIndex = nullptr;
  decltype(&FT_Set_Pixel_Sizes) setPixelSizes = nullptr;
  decltype(&FT_Load_Glyph) loadGlyph = nullptr;
  decltype(&FT_Bitmap_Init) bitmapInit = nullptr;
  decltype(&FT_Bitmap_Done) bitmapDone = nullptr;
  decltype(&FT_Bitmap_Convert) bitmapConvert = nullptr;
};

const TFreeType& Ft() {
  return LoadedLibrary<TFreeType>("libfreetype.so.6", "文字を描く", "libfreetype6",
                                  [](TFreeType& f, void* h, bool& all) {
                                    TakeFunction(h, "FT_Init_FreeType", f.initFreeType, all);
                                    TakeFunction(h, "FT_Done_FreeType", f.doneFreeType, all);
                                    TakeFunction(h, "FT_New_Face", f.newFace, all);
                                    TakeFunction(h, "FT_Done_Face", f.doneFace, all);
                                    TakeFunction(h, "FT_Get_Sfnt_Table", f.getSfntTable, all);
                                    TakeFunction(h, "FT_Get_Char_Index", f.getCharIndex, all);
                                    TakeFunction(h, "FT_Set_Pixel_Sizes", f.setPixelSizes, all);
                                    TakeFunction(h, "FT_Load_Glyph", f.loadGlyph, all);
                                    TakeFunction(h, "FT_Bitmap_Init", f.bitmapInit, all);
                                    TakeFunction(h, "FT_Bitmap_Done", f.bitmapDone, all);
                                    TakeFunction(h, "FT_Bitmap_Convert", f.bitmapConvert, all);
                                  });
}

struct TFcPatternDeleter {
  void operator()(FcPattern* pattern) const { Fc().patternDestroy(pattern); }
};
using TFcPatternPtr = std::unique_ptr<FcPattern, TFcPatternDeleter>;

struct TFtLibraryDeleter {
  void operator()(FT_Library library) const { Ft().doneFreeType(library); }
};
struct TFtFaceDeleter {
  void operator()(FT_Face face) const { Ft().doneFace(face); }
};

// A bitmap that FreeType allocated for us, freed however rendering ends.
struct TConvertedBitmap {
  explicit TConvertedBitmap(FT_Library owner) : library(owner) { Ft().bitmapInit(&bitmap); }
  ~TConvertedBitmap() { Ft().bitmapDone(library, &bitmap); }
  TConvertedBitmap(const TConvertedBitmap&) = delete;
  TConvertedBitmap& operator=(const TConvertedBitmap&) = delete;
  FT_Library library;
  FT_Bitmap bitmap;
};

// fontconfig answers every request with some font, the nearest it has, so its answer counts
// only when the font it names really has the family asked for.
std::optional<TFontFile> MatchFamily(std::string_view family) {
  const TFontconfig& fc = Fc();
  const std::string name(family);
  const auto* fcName = reinterpret_cast<const FcChar8*>(name.c_str());
  TFcPatternPtr pattern(fc.patternCreate());
  if (!pattern) throw std::bad_alloc();
  fc.patternAddString(pattern.get(), FC_FAMILY, fcName);
  fc.patternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
  fc.patternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  fc.patternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  fc.configSubstitute(nullptr, pattern.get(), FcMatchPattern);
  fc.defaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const TFcPatternPtr match(fc.fontMatch(nullptr, pattern.get(), &result));
  if (!match) return std::nullopt;

  bool sameFamily = false;
  FcChar8* value = nullptr;
  for (int i = 0; !sameFamily && fc.patternGetString(match.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    sameFamily = fc.strCmpIgnoreCase(value, fcName) == 0;
  }
  // The cell metrics come from the outlines' design units, so a face of bitmaps alone will not do.
  FcBool outline = FcFalse;
  FcChar8* file = nullptr;
  int index = 0;
  if (!sameFamily || fc.patternGetBool(match.get(), FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
      fc.patternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    return std::nullopt;
  }
  fc.patternGetInteger(match.get(), FC_INDEX, 0, &index);
  return TFontFile{reinterpret_cast<const char*>(file), index};
}

// What the remembered face depends on besides files: the families in their order, what
// fontconfig takes from the environment, the locale and the program's name (its
// configuration may test each).
std::string MemoryKey(std::span<const std::string_view> families) {
  std::string key = "families";
  for (const std::string_view family : families) key.append("|").append(family);
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "FC_LANG", "LC_ALL", "LC_CTYPE",
                           "LANG", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
    const char* value = std::getenv(name);
    key.append("|").append(name).append(value != nullptr ? std::string("=") + value : std::string(" unset"));
  }
  const char* locale = std::setlocale(LC_CTYPE, nullptr);
  key.append("|locale=").append(locale != nullptr ? locale : "");
  key.append("|program=").append(program_invocation_short_name);
  return key;
}

// Every place fontconfig's answer came from, as fontconfig itself judges its configuration
// up to date: the configuration's files and their folders (a file added to conf.d changes
// its folder), the font folders, fontconfig's own library, and the face's file. The user's
// own configuration and fonts count even while they are missing, as the system's
// configuration reads them once they are made.
std::vector<std::string> WatchedPlaces(const TFontFile& answer) {
  const TFontconfig& fc = Fc();
  std::set<std::string> places{answer.path};
  auto add = [&places](const std::string& path, bool withFolder) {
    if (path.empty() || path[0] != '/') return;
    places.insert(path);
    if (withFolder) places.insert(path.substr(0, std::max<std::size_t>(path.rfind('/'), 1)));
  };
  FcConfig* config = fc.configGetCurrent();
  // A font folder that is made or filled changes itself, not its parent, which may change
  // all the time (the home folder).
  const std::pair<FcStrList*, bool> lists[] = {{fc.configGetConfigFiles(config), true},
                                               {fc.configGetConfigDirs(config), false},
                                               {fc.configGetFontDirs(config), false}};
  for (const auto& [list, withFolder] : lists) {
    if (list == nullptr) continue;
    while (const FcChar8* path = fc.strListNext(list)) add(reinterpret_cast<const char*>(path), withFolder);
    fc.strListDone(list);
  }
  Dl_info library{};
  if (dladdr(reinterpret_cast<void*>(fc.init), &library) != 0 && library.dli_fname != nullptr) {
    add(library.dli_fname, false);
  }
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  const std::string homeDir = home != nullptr ? home : "";
  const std::string configDir = configHome != nullptr && configHome[0] == '/' ? configHome : homeDir + "/.config";
  const std::string dataDir = dataHome != nullptr && dataHome[0] == '/' ? dataHome : homeDir + "/.local/share";
  for (const std::string& path :
       {configDir + "/fontconfig", configDir + "/fontconfig/fonts.conf", configDir + "/fontconfig/conf.d",
        dataDir + "/fonts", homeDir + "/.fonts.conf", homeDir + "/.fonts.conf.d", homeDir + "/.fonts"}) {
    add(path, false);
  }
  return {places.begin(), places.end()};
}

// The font file, found once for the whole program: the answer does not change while the
// program runs. The answer of an earlier run is taken while nothing it came from has
// changed, so that a run does not pay for reading fontconfig's whole configuration again.
// A failure is not kept, so a later call asks again.
TFontFile PictureFontFile() {
  static std::mutex mutex;
  static std::optional<TFontFile> found;
  const std::lock_guard lock(mutex);
  if (!found) {
    const std::string_view families[] = {kPictureFace, kStandInFace};
    const std::string folder = FontMemoryFolder();
    const std::string key = MemoryKey(families);
    found = RecalledFontFile(folder, key);
    if (!found) {
      const std::time_t askedAt = std::time(nullptr);
      TFontFile file = FindFontFile(families);
      RememberFontFile(folder, key, file, WatchedPlaces(file), askedAt);
      found = std::move(file);
    }
  }
  return *found;
}

// The face, opened at the first text and kept until its thread ends, with every glyph it
// has rendered: FreeType is slow to start and to render, and a TEXT statement should cost
// no more than copying its strokes. Each thread that draws text has a font of its own, so
// that threads never wait on each other while they draw; the glyphs are the same pixels
// whichever thread renders them.
class TFont final : public TGlyphSource {
 public:
  TFont() {
    const TFontFile file = PictureFontFile();
    const TFreeType& ft = Ft();
    FT_Library library = nullptr;
    if (ft.initFreeType(&library) != 0) throw TVyrError("FreeType を初期化できません");
    library_.reset(library);
    FT_Face face = nullptr;
    if (ft.newFace(library, file.path.c_str(), file.index, &face) != 0) {
      throw TVyrError("フォントファイル「" + file.path + "」を開けません");
    }
    face_.reset(face);
  }

  // Windows lays the character cell out by the face's clipping box, winAscent and winDescent
  // of its OS/2 table, scaled to the em and rounded; the hhea box serves a face without one.
  // For IPAPGothic at 13 pixels this gives the ascent of 11 that ＭＳ Ｐゴシック has, so its
  // strokes stand on the same baseline.
  TCell CellAt(int pixelSize) const override {
    const FT_Face face = face_.get();
    double ascent = face->ascender;
    double descent = -face->descender;
    const auto* os2 = static_cast<const TT_OS2*>(Ft().getSfntTable(face, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      ascent = os2->usWinAscent;
      descent = os2->usWinDescent;
    }
    const double scale = static_cast<double>(pixelSize) / face->units_per_EM;
    return {static_cast<int>(std::nearbyint(ascent * scale)), static_cast<int>(std::nearbyint(descent * scale))};
  }

  // The glyph is valid until the next call.
  const TGlyph& GlyphOf(char32_t c, int pixelSize) override {
    // Bytes that are no character all show the font's missing-glyph box.
    const bool raw = c >= kRawByteBase && c <= kRawByteBase + 0xFF;
    const std::uint64_t key = (std::uint64_t{static_cast<std::uint32_t>(pixelSize)} << 32) | (raw ? kRawByteBase : c);
    if (const auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

    TGlyph glyph = Render(raw ? 0 : Ft().getCharIndex(face_.get(), c), pixelSize);
    const std::size_t cost = sizeof(TGlyph) + kEntryOverhead + glyph.runs.size() * sizeof(TRun);
    if (cachedBytes_ + cost > kMaxCachedBytes) {
      glyphs_.clear();
      cachedBytes_ = 0;
    }
    cachedBytes_ += cost;
    return glyphs_.emplace(key, std::move(glyph)).first->second;
  }

 private:
  TGlyph Render(FT_UInt index, int pixelSize) {
    const FT_Face face = face_.get();
    if (pixelSize != setSize_) {
      if (Ft().setPixelSizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        throw TVyrError("フォントを " + std::to_string(pixelSize) + " ピクセルの大きさにできません");
      }
      setSize_ = pixelSize;
    }
    // Monochrome, hinted by the face's own instructions: crisp one-pixel strokes, and no
    // blended pixels for a later flood fill to stop at or leak through.
    if (Ft().loadGlyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
      throw TVyrError("フォントの字形 " + std::to_string(index) + " を描けません");
    }
    const FT_GlyphSlot slot = face->glyph;
    TGlyph glyph;
    glyph.advance = static_cast<int>(std::nearbyint(slot->advance.x / 64.0));

    // Outlines render to one bit a pixel; an embedded bitmap keeps its own depth, and is
    // brought to one byte a pixel so that half its grey levels count as ink.
    const FT_Bitmap* bitmap = &slot->bitmap;
    TConvertedBitmap converted(library_.get());
    const bool mono = bitmap->pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono) {
      if (Ft().bitmapConvert(library_.get(), bitmap, &converted.bitmap, 1) != 0) {
        throw TVyrError("フォントの字形 " + std::to_string(index) + " を描けません");
      }
      bitmap = &converted.bitmap;
    }
    const auto inked = [&](int x, int y) {
      const unsigned char* line = bitmap->buffer + static_cast<std::ptrdiff_t>(y) * bitmap->pitch;
      return mono ? (line[x / 8] & (0x80 >> (x % 8))) != 0 : 2u * line[x] >= bitmap->num_grays;
    };
    AppendRuns(glyph.runs, static_cast<int>(bitmap->width), static_cast<int>(bitmap->rows), slot->bitmap_left,
               -slot->bitmap_top, inked);
    return glyph;
  }

  std::unique_ptr<FT_LibraryRec_, TFtLibraryDeleter> library_;
  std::unique_ptr<FT_FaceRec_, TFtFaceDeleter> face_;
  int setSize_ = 0;
  std::unordered_map<std::uint64_t, TGlyph> glyphs_;
  std::size_t cachedBytes_ = 0;
};

// The calling thread's font, made at its first use; a failure leaves nothing behind, so a
// later call tries again.
TFont& TheFont() {
  thread_local std::unique_ptr<TFont> font;
  if (!font) font = std::make_unique<TFont>();
  return *font;
}

}  // namespace

TFontFile FindFontFile(std::span<const std::string_view> families) {
  if (Fc().init() == FcFalse) throw TVyrError("fontconfig を初期化できません");
  for (const std::string_view family : families) {
    if (std::optional<TFontFile> file = MatchFamily(family)) return *std::move(file);
  }
  std::string message = "文字を描くフォントがありません：";
  for (const std::string_view family : families) message.append("「").append(family).append("」も");
  message.append("見つかりません。パッケージ ").append(kStandInPackage).append(" を入れてください");
  throw TVyrError(message);
}

// Each thread has a font of its own, so no caller waits on another.
void WithGlyphSource(const std::function<void(TGlyphSource&)>& use) { use(TheFont()); }

}  // namespace vyr
