// SPDX-License-Identifier: MIT
#include "text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "codec.h"
#include "glyph_source.h"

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

struct TFcPatternDeleter {
  void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using TFcPatternPtr = std::unique_ptr<FcPattern, TFcPatternDeleter>;

struct TFtLibraryDeleter {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct TFtFaceDeleter {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// A bitmap that FreeType allocated for us, freed however rendering ends.
struct TConvertedBitmap {
  explicit TConvertedBitmap(FT_Library owner) : library(owner) { FT_Bitmap_Init(&bitmap); }
  ~TConvertedBitmap() { FT_Bitmap_Done(library, &bitmap); }
  TConvertedBitmap(const TConvertedBitmap&) = delete;
  TConvertedBitmap& operator=(const TConvertedBitmap&) = delete;
  FT_Library library;
  FT_Bitmap bitmap;
};

// fontconfig answers every request with some font, the nearest it has, so its answer counts
// only when the font it names really has the family asked for.
std::optional<TFontFile> MatchFamily(std::string_view family) {
  const std::string name(family);
  const auto* fcName = reinterpret_cast<const FcChar8*>(name.c_str());
  TFcPatternPtr pattern(FcPatternCreate());
  if (!pattern) throw std::bad_alloc();
  FcPatternAddString(pattern.get(), FC_FAMILY, fcName);
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const TFcPatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return std::nullopt;

  bool sameFamily = false;
  FcChar8* value = nullptr;
  for (int i = 0; !sameFamily && FcPatternGetString(match.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i) {
    sameFamily = FcStrCmpIgnoreCase(value, fcName) == 0;
  }
  // The cell metrics come from the outlines' design units, so a face of bitmaps alone will not do.
  FcBool outline = FcFalse;
  FcChar8* file = nullptr;
  int index = 0;
  if (!sameFamily || FcPatternGetBool(match.get(), FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
      FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) {
    return std::nullopt;
  }
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
  return TFontFile{reinterpret_cast<const char*>(file), index};
}

// The font file, asked of fontconfig once for the whole program: the answer does not change
// while the program runs. A failure is not kept, so a later call asks again.
TFontFile PictureFontFile() {
  static std::mutex mutex;
  static std::optional<TFontFile> found;
  const std::lock_guard lock(mutex);
  if (!found) {
    const std::string_view families[] = {kPictureFace, kStandInFace};
    found = FindFontFile(families);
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
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw TVyrError("FreeType を初期化できません");
    library_.reset(library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.path.c_str(), file.index, &face) != 0) {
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
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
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

    TGlyph glyph = Render(raw ? 0 : FT_Get_Char_Index(face_.get(), c), pixelSize);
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
      if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        throw TVyrError("フォントを " + std::to_string(pixelSize) + " ピクセルの大きさにできません");
      }
      setSize_ = pixelSize;
    }
    // Monochrome, hinted by the face's own instructions: crisp one-pixel strokes, and no
    // blended pixels for a later flood fill to stop at or leak through.
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) {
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
      if (FT_Bitmap_Convert(library_.get(), bitmap, &converted.bitmap, 1) != 0) {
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
  if (FcInit() == FcFalse) throw TVyrError("fontconfig を初期化できません");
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
