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
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/gfx/Rects.h"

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

// The file and face index fontconfig chooses for the request, and the family it names.
bool MatchFile(const FontRequest& r, std::string& file, int& index, std::string& family) {
  for (const auto& [name, path] : Registered())
    if (SameIgnoringAsciiCase(name, r.family)) {
      file = path, index = 0, family = name;
      return true;
    }
  Pattern pattern(FcPatternCreate());
  if (!pattern || Fonts() == nullptr) return false;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(r.family.c_str()));
  FcPatternAddDouble(pattern.get(), FC_PIXEL_SIZE, r.pixelHeight);
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeight(r.weight));
  FcPatternAddInteger(pattern.get(), FC_SLANT, r.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(Fonts(), pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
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

// Code points of UTF-16 text; a lone surrogate stands for itself.
template <typename Each>
void ForEachCodePoint(std::u16string_view text, Each each) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    each(c);
  }
}

}  // namespace

struct Font::Face {
  EngineRef engine = Engine();
  FT_Face face = nullptr;
  // FreeType faces are not thread safe: one user at a time (glyph slots are the face's own).
  std::mutex lock;
  // Advances of the characters met so far (-1: the face cannot load one), so that a line is laid
  // out without loading each of its glyphs again at every paint. Bounded: past it, loaded each time.
  std::unordered_map<char32_t, std::int32_t> advances;
  // No glyph's ink lies farther than this from its origin, in pixels: a glyph whose origin is
  // farther from the clip is never loaded.
  std::int32_t reach = 0;

  ~Face() {
    std::lock_guard lock(gEngineLock);
    if (face) FT_Done_Face(face);
  }

  std::int32_t Advance(char32_t c) {
    if (const auto known = advances.find(c); known != advances.end()) return known->second;
    const std::int32_t advance = FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0
                                     ? static_cast<std::int32_t>(face->glyph->advance.x >> 6)
                                     : -1;
    if (advances.size() < kMaxKnownAdvances) advances.emplace(c, advance);
    return advance;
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
  if (FT_New_Face(Engine().get(), file.c_str(), index, &font->face_->face) != 0) {
    font->face_->face = nullptr;
    return nullptr;
  }
  FT_Face face = font->face_->face;
  const std::int32_t height = std::clamp(request.pixelHeight, 1, kMaxFontPixelHeight);
  if (FT_IS_SCALABLE(face)) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(height));
  } else if (face->num_fixed_sizes > 0) {
    // A bitmap font: the strike nearest the requested height.
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i)
      if (std::abs(face->available_sizes[i].height - height) <
          std::abs(face->available_sizes[best].height - height))
        best = i;
    FT_Select_Size(face, best);
  }
  font->request_ = request;
  font->family_ = family;
  font->ascent_ = static_cast<std::int32_t>(face->size->metrics.ascender >> 6);
  font->descent_ = static_cast<std::int32_t>(-face->size->metrics.descender >> 6);
  // The face's box (scalable faces) and a line's height and widest advance besides: ink past
  // that would be a damaged font, and is still drawn within a tile that reaches its origin.
  FT_Pos box = 0;
  if (FT_IS_SCALABLE(face))
    for (const FT_Pos side : {FT_MulFix(face->bbox.xMin, face->size->metrics.x_scale),
                              FT_MulFix(face->bbox.xMax, face->size->metrics.x_scale),
                              FT_MulFix(face->bbox.yMin, face->size->metrics.y_scale),
                              FT_MulFix(face->bbox.yMax, face->size->metrics.y_scale)})
      box = std::max(box, side < 0 ? -side : side);
  font->face_->reach =
      CeilPixels(box + face->size->metrics.height + face->size->metrics.max_advance) + 2;
  return font;
}

POINT Font::TextExtent(std::u16string_view text) const {
  std::int32_t width = 0;
  std::lock_guard lock(face_->lock);
  ForEachCodePoint(text, [&](char32_t c) { width += std::max(face_->Advance(c), 0); });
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
  const std::int32_t reach = face_->reach;
  const bool lineReaches = baseline - reach < box.bottom && baseline + reach > box.top;
  const std::int32_t start = x;
  ForEachCodePoint(text, [&](char32_t c) {
    const std::int32_t advance = face_->Advance(c);
    if (advance < 0) return;
    if (lineReaches && x - reach < box.right && x + advance + reach > box.left)
      DrawGlyph(face_->face, c, x, baseline, box, surface, colour);
    x += advance;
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
