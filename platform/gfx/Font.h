#pragma once
// Fonts for text on surfaces: faces found through fontconfig (a family that is not installed gets
// fontconfig's substitute), glyphs rasterised by FreeType, scalable or bitmap (BDF, PCF) alike.
// A character the face lacks is drawn from the installed face fontconfig prefers for the request
// among those that hold it, as desktop text is. A line is drawn in its reading order: runs of
// right-to-left script from the right (VisualOrder.h).
// A Font is shared: whoever draws with it holds a shared_ptr, so dropping it from a cache never
// leaves a holder with a dangling face. Any GUI thread: faces are made and freed under the
// engine's lock, and each font's face is used under the font's own lock, since a FreeType face
// must never be used by two threads at once (two editors on two GUI threads share fonts).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "platform/gfx/Surface.h"

namespace quillon::platform {

// The tallest text drawn, in pixels: more than any screen shows of a panel, and a glyph of it
// still rasterises in a few megabytes (FreeType's memory grows with the square of the size).
inline constexpr std::int32_t kMaxFontPixelHeight = 1024;

struct FontRequest {
  std::string family;             // UTF-8
  std::int32_t pixelHeight = 12;  // character height in pixels, 1..kMaxFontPixelHeight
  std::int32_t weight = 0;        // 0 regular, else 100..900 (300 light, 700 bold)
  bool italic = false;
  bool underline = false;
};

class Font {
 public:
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Null when not even a substitute face can be opened.
  static std::shared_ptr<Font> Create(const FontRequest& request);

  const FontRequest& Request() const { return request_; }
  // The family fontconfig chose (UTF-8).
  const std::string& Family() const { return family_; }
  std::int32_t Ascent() const { return ascent_; }
  std::int32_t Descent() const { return descent_; }
  // The pen's advance after the character, as Draw moves it (0 for one that draws nothing).
  std::int32_t Advance(char32_t c) const;
  // Width of the advances and the line height (ascent + descent).
  POINT TextExtent(std::u16string_view text) const;
  // Draws the line in its reading order with the baseline's left end at (x, baseline) in surface
  // coordinates, inside `clip`, in colour 0x00RRGGBB mixed by the glyphs' coverage. Only glyphs
  // that reach the clip are rendered: a long line costs little more than its visible part.
  void Draw(Surface& surface, const RECT& clip, std::int32_t x, std::int32_t baseline,
            std::u16string_view text, std::uint32_t colour) const;

 private:
  Font() = default;
  struct Face;
  std::unique_ptr<Face> face_;  // used only under face_->lock
  FontRequest request_;
  std::string family_;
  std::int32_t ascent_ = 0;
  std::int32_t descent_ = 0;
};

// The installed families as fontconfig names them and the registered ones (UTF-8), sorted, without
// duplicates.
std::vector<std::string> InstalledFontFamilies();
// Makes a font file (any format FreeType reads, bitmap fonts included, which the system's
// fontconfig may refuse) the face of `family` in this process, ahead of fontconfig's choice.
void RegisterFontFile(const std::string& family, const std::filesystem::path& path);

}  // namespace quillon::platform
