#include "platform/gfx/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/gfx/Rects.h"
#include "platform/text/CodePoints.h"
#include "platform/text/VisualOrder.h"

namespace quillon::platform {

namespace {

// Recursive: a face released while a font is being made takes it again.
std::recursive_mutex gEngineLock;

// The FreeType library of the process, made on first use. Every face holds it too, so it is freed
// when the plug-in unloads, after the last face that outlives this holder.
using EngineRef = std::shared_ptr<FT_LibraryRec_>;

const EngineRef& Engine() {
  static const EngineRef library = [] {
    FT_Library made = nullptr;
    return FT_Init_FreeType(&made) == 0 ? EngineRef(made,
                                                    [](FT_Library l) {
                                                      std::lock_guard lock(gEngineLock);
                                                      FT_Done_FreeType(l);
                                                    })
                                        : EngineRef();
  }();
  return library;
}

// Families registered by RegisterFontFile: family -> file.
std::vector<std::pair<std::string, std::string>>& Registered() {
  static std::vector<std::pair<std::string, std::string>> files;
  return files;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Our own fontconfig configuration, so that the host's (which it may use itself) is never touched;
// released when the library unloads.
FcConfig* Fonts() {
  struct Holder {
    FcConfig* config = FcInitLoadConfigAndFonts();
    ~Holder() {
      if (config) FcConfigDestroy(config);
    }
  };
  static Holder holder;
  return holder.config;
}

int FcWeight(std::int32_t weight) {
  if (weight == 0) return FC_WEIGHT_REGULAR;
  return FcWeightFromOpenType(std::clamp(weight, 1, 1000));
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

// The request as fontconfig patterns ask, with fontconfig's substitutions made.
Pattern RequestPattern(const FontRequest& r) {
  Pattern pattern(FcPatternCreate());
  if (!pattern || Fonts() == nullptr) return nullptr;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(r.family.c_str()));
  FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, r.pixelHeight);
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeight(r.weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(Fonts(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  return pattern;
}

// The file and face index fontconfig chooses for the request, and the family it names.
bool MatchFile(const FontRequest& r, std::string& file, int& index, std::string& family) {
  for (const auto& [name, path] : Registered())
    if (SameIgnoringAsciiCase(name, r.family)) {
      file = path, index = 0, family = name;
      return true;
    }
  const Pattern pattern = RequestPattern(r);
  if (!pattern) return false;
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(Fonts(), pattern.get(), &result));
  FcChar8* path = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &path) != FcResultMatch) return false;
  file = reinterpret_cast<const char*>(path);
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  FcChar8* name = nullptr;
  family = FcPatternGetString(match.get(), FC_FAMILY, 0, &name) == FcResultMatch
               ? reinterpret_cast<const char*>(name)
               : r.family;
  return true;
}

constexpr std::size_t kMaxKnownAdvances = 4096;

// 26.6 fixed point to whole pixels, down and up.
std::int32_t FloorPixels(FT_Pos v) { return static_cast<std::int32_t>(v >> 6); }
std::int32_t CeilPixels(FT_Pos v) { return static_cast<std::int32_t>((v + 63) >> 6); }

// A face of the file at `height` pixels (a bitmap font: its strike nearest that); null when it
// cannot be opened. Under the engine's lock.
FT_Face OpenFace(const std::string& file, int index, std::int32_t height) {
  FT_Face face = nullptr;
  if (FT_New_Face(Engine().get(), file.c_str(), index, &face) != 0) return nullptr;
  if (FT_IS_SCALABLE(face)) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height));
  } else if (face->num_fixed_sizes > 0) {
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
      if (std::abs(face->available_sizes[i].height - height) <
          std::abs(face->available_sizes[best].height - height))
        best = i;
    FT_Select_Size(face, best);
  }
  return face;
}

// How far from its origin a glyph of the face may ink: the face's box (scalable faces) and a
// line's height and widest advance besides. Ink past that would be a damaged font, and is still
// drawn within a tile that reaches its origin.
std::int32_t Reach(FT_Face face) {
  FT_Pos box = 0;
  if (FT_IS_SCALABLE(face))
    for (const FT_Pos side : {FT_MulFix(face->bbox.xMin, face->size->metrics.x_scale),
                              FT_MulFix(face->bbox.xMax, face->size->metrics.x_scale),
                              FT_MulFix(face->bbox.yMin, face->size->metrics.y_scale),
                              FT_MulFix(face->bbox.yMax, face->size->metrics.y_scale)})
      box = std::max(box, side < 0 ? -side : side);
  return CeilPixels(box + face->size->metrics.height + face->size->metrics.max_advance) + 2;
}

// Calls each(code point) for the characters of a line in the order they are shown. Text without
// right-to-left characters is walked in place, without allocating.
template <typename Each>
void ForEachShown(std::u16string_view text, Each each) {
  if (!HasRightToLeft(text)) {
    for (std::size_t i = 0; i < text.size();) each(NextCodePoint(text, i));
    return;
  }
  for (const ShownChar& c : VisualOrder(text).chars) each(c.shown);
}

}  // namespace

struct Font::Face {
  // What a character is drawn with: the face that holds it and its advance (-1: no face can load
  // it, and it is skipped).
  struct Glyph {
    FT_Face face;
    std::int32_t advance;
  };
  // A face that fontconfig offers for the characters the font's own face lacks, opened when first
  // needed.
  struct Fallback {
    std::string file;
    int index = 0;
    FcCharSet* chars = nullptr;  // a reference of ours
    FT_Face face = nullptr;
    bool failed = false;
  };

  EngineRef engine = Engine();
  FT_Face face = nullptr;
  FontRequest request;  // what fallbacks are looked for with
  // FreeType faces are not thread safe: one user at a time (glyph slots are the face's own).
  std::mutex lock;
  // The characters met so far, so that a line is laid out without loading each of its glyphs
  // again at every paint. Bounded: past it, looked up each time.
  std::unordered_map<char32_t, Glyph> glyphs;
  // No glyph's ink lies farther than this from its origin, in pixels: a glyph whose origin is
  // farther from the clip is never loaded. Grows with each fallback face opened.
  std::int32_t reach = 0;
  // Listed at the first character the face lacks.
  std::optional<std::vector<Fallback>> fallbacks;

  // The installed faces that hold characters beyond the first, in fontconfig's order of preference
  // for the request. Under the engine's lock.
  static std::vector<Fallback> ListFallbacks(const FontRequest& r) {
    std::vector<Fallback> list;
    const Pattern pattern = RequestPattern(r);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted =
        pattern ? FcFontSort(Fonts(), pattern.get(), FcTrue, nullptr, &result) : nullptr;
    for (int i = 0; sorted && i < sorted->nfont; ++i) {
      FcChar8* path = nullptr;
      FcCharSet* chars = nullptr;
      if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &path) != FcResultMatch ||
          FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &chars) != FcResultMatch)
        continue;
      Fallback f{reinterpret_cast<const char*>(path), 0, FcCharSetCopy(chars)};
      if (FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &f.index) != FcResultMatch)
        f.index = 0;
      list.push_back(std::move(f));
    }
    if (sorted) FcFontSetDestroy(sorted);
    return list;
  }

  ~Face() {
    std::lock_guard lock(gEngineLock);
    if (face) FT_Done_Face(face);
    if (fallbacks)
      for (const Fallback& f : *fallbacks) {
        if (f.face) FT_Done_Face(f.face);
        FcCharSetDestroy(f.chars);
      }
  }

  Glyph Lookup(char32_t c) {
    if (const auto known = glyphs.find(c); known != glyphs.end()) return known->second;
    FT_Face from = FaceFor(c);
    const Glyph glyph{from, FT_Load_Char(from, c, FT_LOAD_DEFAULT) == 0
                                ? static_cast<std::int32_t>(from->glyph->advance.x >> 6)
                                : -1};
    if (glyphs.size() < kMaxKnownAdvances) glyphs.emplace(c, glyph);
    return glyph;
  }

  // The font's own face when it holds the character, else the first fallback that does, as
  // desktop text does; else the own face (which shows its missing glyph).
  FT_Face FaceFor(char32_t c) {
    if (FT_Get_Char_Index(face, c) != 0) return face;
    std::lock_guard engineLock(gEngineLock);
    if (!fallbacks) fallbacks = ListFallbacks(request);
    for (Fallback& f : *fallbacks) {
      if (!FcCharSetHasChar(f.chars, c)) continue;
      if (!f.face && !f.failed) {
        f.face = OpenFace(f.file, f.index, std::clamp(request.pixelHeight, 1, kMaxFontPixelHeight));
        f.failed = f.face == nullptr;
        if (f.face) reach = std::max(reach, Reach(f.face));
      }
      if (f.face && FT_Get_Char_Index(f.face, c) != 0) return f.face;
    }
    return face;
  }
};

Font::~Font() = default;

std::shared_ptr<Font> Font::Create(const FontRequest& request) {
  std::string file, family;
  int index = 0;
  std::lock_guard lock(gEngineLock);
  if (Engine() == nullptr || !MatchFile(request, file, index, family)) return nullptr;
  std::shared_ptr<Font> font(new Font());
  font->face_ = std::make_unique<Face>();
  FT_Face face = OpenFace(file, index, std::clamp(request.pixelHeight, 1, kMaxFontPixelHeight));
  if (face == nullptr) return nullptr;
  font->face_->face = face;
  font->face_->request = request;
  font->face_->reach = Reach(face);
  font->request_ = request;
  font->family_ = family;
  font->ascent_ = static_cast<std::int32_t>(face->size->metrics.ascender >> 6);
  font->descent_ = static_cast<std::int32_t>(-face->size->metrics.descender >> 6);
  return font;
}

std::int32_t Font::Advance(char32_t c) const {
  std::lock_guard lock(face_->lock);
  return std::max(face_->Lookup(c).advance, 0);
}

POINT Font::TextExtent(std::u16string_view text) const {
  std::int32_t width = 0;
  std::lock_guard lock(face_->lock);
  ForEachShown(text, [&](char32_t c) { width += std::max(face_->Lookup(c).advance, 0); });
  return {width, ascent_ + descent_};
}

namespace {

// Mixes `colour` over the pixel by `coverage` (0..255).
void Mix(std::uint32_t& pixel, std::uint32_t colour, std::uint32_t coverage) {
  std::uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t under = (pixel >> shift) & 0xFF;
    const std::uint32_t over = (colour >> shift) & 0xFF;
    out |= (over * coverage + under * (255 - coverage) + 127) / 255 << shift;
  }
  pixel = out;
}

// The glyph of c with its origin at (x, baseline), rendered only when its outline reaches `box`
// (inside the surface), and only its rows and columns inside `box` mixed.
void DrawGlyph(FT_Face face, char32_t c, std::int32_t x, std::int32_t baseline, const RECT& box,
               Surface& surface, std::uint32_t colour) {
  if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return;
  const FT_GlyphSlot g = face->glyph;
  if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_BBox outline{};
    FT_Outline_Get_CBox(&g->outline, &outline);
    // What rendering would cover, with a pixel to spare on each side.
    const RECT ink{x + FloorPixels(outline.xMin) - 1, baseline - CeilPixels(outline.yMax) - 1,
                   x + CeilPixels(outline.xMax) + 1, baseline - FloorPixels(outline.yMin) + 1};
    if (IsRectEmpty(IntersectRect(ink, box))) return;
  }
  if (FT_Render_Glyph(g, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& b = g->bitmap;
  const std::int32_t left = x + g->bitmap_left, top = baseline - g->bitmap_top;
  const std::int32_t rows = static_cast<std::int32_t>(b.rows);
  const std::int32_t columns = static_cast<std::int32_t>(b.width);
  for (std::int32_t row = std::max(0, box.top - top); row < std::min(rows, box.bottom - top);
       ++row) {
    const unsigned char* bits = b.buffer + static_cast<std::ptrdiff_t>(row) * b.pitch;
    std::uint32_t* out = surface.Row(top + row) + left;
    for (std::int32_t col = std::max(0, box.left - left); col < std::min(columns, box.right - left);
         ++col) {
      const std::uint32_t coverage = b.pixel_mode == FT_PIXEL_MODE_MONO
                                         ? ((bits[col / 8] >> (7 - col % 8)) & 1) * 255u
                                     : b.pixel_mode == FT_PIXEL_MODE_GRAY ? bits[col]
                                                                          : 0u;
      if (coverage) Mix(out[col], colour, coverage);
    }
  }
}

}  // namespace

void Font::Draw(Surface& surface, const RECT& clip, std::int32_t x, std::int32_t baseline,
                std::u16string_view text, std::uint32_t colour) const {
  std::lock_guard lock(face_->lock);
  const RECT box = IntersectRect(clip, {0, 0, surface.Width(), surface.Height()});
  if (IsRectEmpty(box)) return;
  // Every glyph is placed by its advance; only those that can reach the box are loaded.
  const std::int32_t start = x;
  ForEachShown(text, [&](char32_t c) {
    const Face::Glyph glyph = face_->Lookup(c);
    if (glyph.advance < 0) return;
    const std::int32_t reach = face_->reach;
    if (baseline - reach < box.bottom && baseline + reach > box.top && x - reach < box.right &&
        x + glyph.advance + reach > box.left)
      DrawGlyph(glyph.face, c, x, baseline, box, surface, colour);
    x += glyph.advance;
  });
  const std::int32_t underline = baseline + 1;
  if (request_.underline && underline >= box.top && underline < box.bottom)
    for (std::int32_t px = std::max(start, box.left); px < std::min(x, box.right); ++px)
      Mix(surface.Row(underline)[px], colour, 255);
}

std::vector<std::string> InstalledFontFamilies() {
  std::lock_guard lock(gEngineLock);
  std::vector<std::string> families;
  Pattern pattern(FcPatternCreate());
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set =
      pattern && objects && Fonts() ? FcFontList(Fonts(), pattern.get(), objects) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* name = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch)
      families.emplace_back(reinterpret_cast<const char*>(name));
  }
  if (set) FcFontSetDestroy(set);
  for (const auto& registered : Registered()) families.push_back(registered.first);
  if (objects) FcObjectSetDestroy(objects);
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

void RegisterFontFile(const std::string& family, const std::filesystem::path& path) {
  std::lock_guard lock(gEngineLock);
  for (auto& registered : Registered())
    if (registered.first == family) {
      registered.second = path.string();
      return;
    }
  Registered().emplace_back(family, path.string());
}

}  // namespace quillon::platform
