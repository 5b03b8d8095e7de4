/*
 * Draws fills, lines, pixel copies and text on a surface in logical coordinates, which an origin
 * shifts to device pixels. The clip is held in device coordinates and cut to the surface, and the
 * drawing loops rely on that when they index rows unchecked. Text position is worked out in
 * TextOrigin alone, so glyphs, background and mnemonic underline agree. Attribute setters return
 * the old value, which lets a caller restore it.
 */
#include "platform/gfx/DC.h"

#include <cstdlib>
#include <utility>

#include "platform/gfx/Rects.h"

namespace quillon::platform {

namespace {
RECT SurfaceRect(const Surface& s) { return {0, 0, s.Width(), s.Height()}; }

// Created on first use and kept until the program ends, since TextFont hands out a reference to
// it. Users test for null.
const std::shared_ptr<Font>& StockFont() {
  static const std::shared_ptr<Font> font =
      Font::Create({.family = "DejaVu Sans", .pixelHeight = 12});
  return font;
}
}  // namespace

// Only the address is kept, so the surface must outlive this object.
DC::DC(Surface& surface) : surface_(&surface), clip_(SurfaceRect(surface)) {}

POINT DC::SetViewportOrg(POINT origin) {
  const POINT old = origin_;
  origin_ = origin;
  return old;
}

POINT DC::OffsetViewportOrg(std::int32_t dx, std::int32_t dy) {
  return SetViewportOrg({origin_.x + dx, origin_.y + dy});
}

void DC::ResetClip() { clip_ = SurfaceRect(*surface_); }

// Can only narrow the clip. The origin of this moment is applied, so moving the origin later does
// not move the clip.
void DC::IntersectClipRect(const RECT& logical) { clip_ = IntersectRect(clip_, ToDevice(logical)); }

// Replaces the clip, so unlike IntersectClipRect it can also widen it, up to the surface.
void DC::SetDeviceClip(const RECT& device) {
  clip_ = IntersectRect(SurfaceRect(*surface_), device);
}

RECT DC::ClipBox() const { return OffsetRect(clip_, -origin_.x, -origin_.y); }

bool DC::RectVisible(const RECT& logical) const {
  return !IsRectEmpty(IntersectRect(clip_, ToDevice(logical)));
}

RECT DC::ToDevice(const RECT& logical) const { return OffsetRect(logical, origin_.x, origin_.y); }

void DC::FillRect(const RECT& logical, std::uint32_t colour) {
  const RECT r = IntersectRect(clip_, ToDevice(logical));
  for (std::int32_t y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = surface_->Row(y);
    for (std::int32_t x = r.left; x < r.right; ++x) row[x] = colour;
  }
}

void DC::SetPixel(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const POINT d{x + origin_.x, y + origin_.y};
  if (PtInRect(clip_, d)) surface_->Row(d.y)[d.x] = colour;
}

void DC::LineTo(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  // Bresenham from the pen to (x, y), stopping before the end pixel.
  std::int32_t px = pen_.x, py = pen_.y;
  // `dy` is kept negative so that one error term serves both axes. From (0, 0) to (3, 1) the error
  // starts at 2 and the pixels are (0, 0), (1, 0) and (2, 1).
  const std::int32_t dx = std::abs(x - px), dy = -std::abs(y - py);
  const std::int32_t sx = px < x ? 1 : -1, sy = py < y ? 1 : -1;
  std::int32_t err = dx + dy;
  while (px != x || py != y) {
    SetPixel(px, py, colour);
    // Read once, because both tests must see the error as it was before either step.
    const std::int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      px += sx;
    }
    if (e2 <= dx) {
      err += dx;
      py += sy;
    }
  }
  // The end pixel was left out, so a line continued from here does not paint it twice.
  pen_ = {x, y};
}

void DC::Polyline(std::span<const POINT> points, std::uint32_t colour) {
  if (points.empty()) return;
  // The pen is borrowed for the segments and put back afterwards.
  const POINT keep = pen_;
  MoveTo(points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) LineTo(points[i].x, points[i].y, colour);
  pen_ = keep;
}

// Source pixels outside their surface leave the destination as it is; the source's clip is not
// consulted. With x = 5, origin 10 and sx = 2 over a source origin of 0, the offset is -13, so
// device column 15 reads column 2.
void DC::Blit(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const DC& source,
              std::int32_t sx, std::int32_t sy, RasterOp op) {
  const RECT dst = IntersectRect(clip_, ToDevice({x, y, x + w, y + h}));
  // Device offset from a destination pixel to its source pixel.
  const std::int32_t ox = sx + source.origin_.x - (x + origin_.x);
  const std::int32_t oy = sy + source.origin_.y - (y + origin_.y);
  const RECT from = SurfaceRect(*source.surface_);
  for (std::int32_t dy = dst.top; dy < dst.bottom; ++dy) {
    if (dy + oy < from.top || dy + oy >= from.bottom) continue;
    std::uint32_t* out = surface_->Row(dy);
    const std::uint32_t* in = source.surface_->Row(dy + oy);
    for (std::int32_t dx = dst.left; dx < dst.right; ++dx) {
      if (dx + ox < from.left || dx + ox >= from.right) continue;
      // Under the AND, source bits of 1 keep the destination and bits of 0 clear it.
      out[dx] = op == RasterOp::copy ? in[dx + ox] : (out[dx] & in[dx + ox]);
    }
  }
}

// Null goes back to the stock font, and a returned null means the stock font was in use.
std::shared_ptr<Font> DC::SelectFont(std::shared_ptr<Font> font) {
  std::swap(font_, font);
  return font;
}

std::uint32_t DC::SetTextAlign(std::uint32_t align) { return std::exchange(textAlign_, align); }
std::uint32_t DC::SetTextColor(std::uint32_t colour) { return std::exchange(textColour_, colour); }
std::uint32_t DC::SetBkColor(std::uint32_t colour) { return std::exchange(bkColour_, colour); }
BackgroundMode DC::SetBkMode(BackgroundMode mode) { return std::exchange(bkMode_, mode); }

const std::shared_ptr<Font>& DC::TextFont() const { return font_ ? font_ : StockFont(); }

POINT DC::GetTextExtent(std::u16string_view text) const {
  const std::shared_ptr<Font>& font = TextFont();
  return font ? font->TextExtent(text) : POINT{};
}

// Gives the left end of the baseline in logical coordinates. Centre and baseline double as masks,
// so the bits of right must lie within centre and those of bottom within baseline. With ascent 10,
// descent 3 and y = 20, top alignment gives 30 and bottom gives 17.
POINT DC::TextOrigin(const Font& font, std::int32_t x, std::int32_t y, std::int32_t width) const {
  const std::uint32_t horizontal = textAlign_ & kTextAlignCenter;
  if (horizontal == kTextAlignCenter)
    x -= width / 2;
  else if (horizontal == kTextAlignRight)
    x -= width;
  const std::uint32_t vertical = textAlign_ & kTextAlignBaseline;
  const std::int32_t baseline = vertical == kTextAlignBaseline ? y
                                : vertical == kTextAlignBottom ? y - font.Descent()
                                                               : y + font.Ascent();
  return {x, baseline};
}

void DC::TextOut(std::int32_t x, std::int32_t y, std::u16string_view text) {
  const std::shared_ptr<Font>& font = TextFont();
  if (!font) return;
  const POINT extent = font->TextExtent(text);
  const POINT at = TextOrigin(*font, x, y, extent.x);
  // The background goes first, or it would cover the glyphs.
  if (bkMode_ == BackgroundMode::opaque)
    FillRect({at.x, at.y - font->Ascent(), at.x + extent.x, at.y + font->Descent()},
             ToSurfaceColour(bkColour_));
  // The font draws in device pixels, so the origin is added here; FillRect adds it by itself.
  font->Draw(*surface_, clip_, at.x + origin_.x, at.y + origin_.y, text,
             ToSurfaceColour(textColour_));
}

POINT DC::GetMnemonicTextExtent(std::u16string_view text) const {
  return GetTextExtent(WithoutMnemonic(text).text);
}

void DC::TextOutWithMnemonic(std::int32_t x, std::int32_t y, std::u16string_view text) {
  const MnemonicText shown = WithoutMnemonic(text);
  TextOut(x, y, shown.text);
  const std::shared_ptr<Font>& font = TextFont();
  if (!font || shown.marked >= shown.text.size()) return;
  const std::u16string_view all = shown.text;
  const std::int32_t before = font->TextExtent(all.substr(0, shown.marked)).x;
  const std::int32_t width = font->TextExtent(all.substr(shown.marked, 1)).x;
  // Needs the width of the whole text, as in TextOut, or the underline would drift when centred or
  // right-aligned.
  const POINT at = TextOrigin(*font, x, y, font->TextExtent(all).x);
  FillRect({at.x + before, at.y + 1, at.x + before + width, at.y + 2},
           ToSurfaceColour(textColour_));
}

// A single ampersand marks the next character, a double one stands for itself, and one at the very
// end is kept. "&Save && &Exit" becomes "Save & Exit" with mark 0: the first mark wins, and it
// indexes the shortened text.
MnemonicText WithoutMnemonic(std::u16string_view text) {
  MnemonicText shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&' && shown.marked == std::u16string::npos) shown.marked = shown.text.size();
    }
    shown.text.push_back(text[i]);
  }
  return shown;
}

}  // namespace quillon::platform
