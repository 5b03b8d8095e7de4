#include "platform/gfx/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <cstdlib>
#include <memory>
#include <mutex>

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
  ~Face() {
    std::lock_guard lock(gEngineLock);
    if (face) FT_Done_Face(face);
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
  return font;
}

POINT Font::TextExtent(std::u16string_view text) const {
  std::int32_t width = 0;
  std::lock_guard lock(face_->lock);
  FT_Face face = face_->face;
  ForEachCodePoint(text, [&](char32_t c) {
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0)
      width += static_cast<std::int32_t>(face->glyph->advance.x >> 6);
  });
  return {width, ascent_ + descent_};
}

void Font::Draw(Surface& surface, const RECT& clip, std::int32_t x, std::int32_t baseline,
                std::u16string_view text, std::uint32_t colour) const {
  std::lock_guard lock(face_->lock);
  FT_Face face = face_->face;
  const RECT box{std::max(clip.left, 0), std::max(clip.top, 0),
                 std::min(clip.right, surface.Width()), std::min(clip.bottom, surface.Height())};
  auto put = [&](std::int32_t px, std::int32_t py, std::uint32_t coverage) {
    if (coverage == 0 || px < box.left || px >= box.right || py < box.top || py >= box.bottom)
      return;
    std::uint32_t& d = surface.Row(py)[px];
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const std::uint32_t under = (d >> shift) & 0xFF;
      const std::uint32_t over = (colour >> shift) & 0xFF;
      out |= (over * coverage + under * (255 - coverage) + 127) / 255 << shift;
    }
    d = out;
  };
  const std::int32_t start = x;
  ForEachCodePoint(text, [&](char32_t c) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& b = g->bitmap;
    for (unsigned row = 0; row < b.rows; ++row) {
      const unsigned char* bits = b.buffer + static_cast<std::ptrdiff_t>(row) * b.pitch;
      for (unsigned col = 0; col < b.width; ++col) {
        const std::uint32_t coverage = b.pixel_mode == FT_PIXEL_MODE_MONO
                                           ? ((bits[col / 8] >> (7 - col % 8)) & 1) * 255u
                                       : b.pixel_mode == FT_PIXEL_MODE_GRAY ? bits[col]
                                                                            : 0u;
        put(x + g->bitmap_left + static_cast<std::int32_t>(col),
            baseline - g->bitmap_top + static_cast<std::int32_t>(row), coverage);
      }
    }
    x += static_cast<std::int32_t>(g->advance.x >> 6);
  });
  if (request_.underline)
    for (std::int32_t px = start; px < x; ++px) put(px, baseline + 1, 255);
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
