#pragma once
// A device context over one surface: a viewport origin (device = logical + origin) and one clip
// rectangle in device coordinates, which never reaches outside the surface. Drawing takes logical
// coordinates and touches only clipped pixels. A cheap value: making one allocates nothing, so a
// paint needs no allocation. GUI thread.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/gfx/Font.h"
#include "platform/gfx/RectPoint.h"
#include "platform/gfx/Surface.h"

namespace quillon::platform {

enum class RasterOp { copy, bitAnd };

// Text alignment bits, as the window system's: horizontal and vertical reference of TextOut's point.
inline constexpr std::uint32_t kTextAlignLeft = 0, kTextAlignRight = 2, kTextAlignCenter = 6;
inline constexpr std::uint32_t kTextAlignTop = 0, kTextAlignBottom = 8, kTextAlignBaseline = 24;

enum class BackgroundMode { transparent = 1, opaque = 2 };

// A window colour 0x00BBGGRR as a surface word 0x00RRGGBB (what FillRect and SetPixel take).
inline std::uint32_t ToSurfaceColour(std::uint32_t c) {
  return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A menu text as shown: the marks taken out, and the index of the first marked character (npos
// when none).
struct MnemonicText {
  std::u16string text;
  std::size_t marked = std::u16string::npos;
};
MnemonicText WithoutMnemonic(std::u16string_view text);

class DC {
 public:
  // Origin (0, 0), clip = the whole surface.
  explicit DC(Surface& surface);

  Surface& Target() const { return *surface_; }

  POINT ViewportOrg() const { return origin_; }
  // Answers the previous origin.
  POINT SetViewportOrg(POINT origin);
  POINT OffsetViewportOrg(std::int32_t dx, std::int32_t dy);

  // Clip back to the whole surface (no clip region).
  void ResetClip();
  // Narrows the clip to the logical rectangle.
  void IntersectClipRect(const RECT& logical);
  // Sets the clip to a device rectangle (clipped to the surface): how a window's paint begins.
  void SetDeviceClip(const RECT& device);
  RECT DeviceClip() const { return clip_; }
  // The clip in logical coordinates.
  RECT ClipBox() const;
  // Whether any pixel of the logical rectangle lies inside the clip.
  bool RectVisible(const RECT& logical) const;

  void FillRect(const RECT& logical, std::uint32_t colour);
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t colour);
  // A 1-pixel line from the current position to (x, y); the end pixel is not drawn, and (x, y)
  // becomes the current position.
  void MoveTo(std::int32_t x, std::int32_t y) { pen_ = {x, y}; }
  void LineTo(std::int32_t x, std::int32_t y, std::uint32_t colour);
  void Polyline(std::span<const POINT> points, std::uint32_t colour);

  // Copies (or ANDs) w x h pixels from the source's logical (sx, sy) to this context's logical
  // (x, y). The destination clip applies; source pixels outside the source surface are skipped.
  void Blit(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const DC& source,
            std::int32_t sx, std::int32_t sy, RasterOp op = RasterOp::copy);

  // Text state. Colours are window colours 0x00BBGGRR; each setter answers the previous value.
  std::shared_ptr<Font> SelectFont(std::shared_ptr<Font> font);
  // The selected font; null while none is.
  const std::shared_ptr<Font>& CurrentFont() const { return font_; }
  // What text is drawn in: the selected font, else the stock font every context starts with, as
  // the window system's do (null only when no face at all can be opened).
  const std::shared_ptr<Font>& TextFont() const;
  std::uint32_t SetTextAlign(std::uint32_t align);
  std::uint32_t SetTextColor(std::uint32_t colour);
  std::uint32_t SetBkColor(std::uint32_t colour);
  BackgroundMode SetBkMode(BackgroundMode mode);
  std::uint32_t TextAlign() const { return textAlign_; }
  std::uint32_t TextColor() const { return textColour_; }
  std::uint32_t BkColor() const { return bkColour_; }
  BackgroundMode BkMode() const { return bkMode_; }
  // Draws in the text font, placed by the alignment; in opaque mode the text's box is filled with
  // the background colour first.
  void TextOut(std::int32_t x, std::int32_t y, std::u16string_view text);
  // Width and line height in the text font.
  POINT GetTextExtent(std::u16string_view text) const;
  // A menu's text: "&" marks the next character as the mnemonic, shown underlined, and "&&"
  // shows one "&".
  void TextOutWithMnemonic(std::int32_t x, std::int32_t y, std::u16string_view text);
  POINT GetMnemonicTextExtent(std::u16string_view text) const;

 private:
  RECT ToDevice(const RECT& logical) const;
  // The left end of the baseline of text of that width drawn at (x, y) by the alignment.
  POINT TextOrigin(const Font& font, std::int32_t x, std::int32_t y, std::int32_t width) const;

  Surface* surface_;
  POINT origin_{};
  RECT clip_{};
  POINT pen_{};
  std::shared_ptr<Font> font_;
  std::uint32_t textAlign_ = kTextAlignLeft | kTextAlignTop;
  std::uint32_t textColour_ = 0;
  std::uint32_t bkColour_ = 0xFFFFFF;
  BackgroundMode bkMode_ = BackgroundMode::opaque;
};

}  // namespace quillon::platform
