/*
 * Holds the geometry and painting that the bitmap controls share, without any state of its own:
 * the rotary vote belongs to the caller and is updated in place. The painters take an offset in
 * pixels whose meaning depends on the image type: a handle position, a source row in the strip or
 * a lit height.
 */
#include "panel/controls/bitmap/BitmapFace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gui/VirtualKeys.h"

namespace quillon::bitmap_face {

std::int32_t ArrowDelta(std::uint32_t key) {
  switch (key) {
    case platform::vk::kUp:
    case platform::vk::kRight:
      return 1;
    case platform::vk::kDown:
    case platform::vk::kLeft:
      return -1;
    default:
      return 0;
  }
}

RotaryMove RotaryDrag(const platform::RECT& rect, platform::POINT previous, platform::POINT current,
                      float& vote, float keep, float push) {
  const std::int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  const float cx = static_cast<float>(w / 2), cy = static_cast<float>(h / 2);
  const float x0 = static_cast<float>(previous.x) - cx, y0 = static_cast<float>(previous.y) - cy;
  // Both points are taken relative to the centre, halved in whole pixels. In a 40 x 40 control,
  // moving from (30, 20) to (30, 21) gives a reach of 22 / 80 = 0.275 and an angle of about 0.1,
  // so about 0.55 units.
  const float x1 = static_cast<float>(current.x) - cx, y1 = static_cast<float>(current.y) - cy;
  // A diamond-shaped distance from the centre; full reach on a control without size.
  const float reach =
      w + h > 0 ? std::min(1.0f, 2.0f * (std::fabs(x1) + std::fabs(y1)) / static_cast<float>(w + h))
                : 1.0f;
  float turn = std::atan2(y1, x1) - std::atan2(y0, x0);
  constexpr float kPi = std::numbers::pi_v<float>;
  // The angle jumps by a full turn at the left of the centre: from 3.1 to -3.1 the difference is
  // -6.2, which becomes a small step of about 0.08.
  if (turn > kPi)
    turn -= 2 * kPi;
  else if (turn < -kPi)
    turn += 2 * kPi;
  const float f = reach * 20.0f * turn;
  // Vertical movement counts fully on the centre line, half at 5 pixels beside it and not at all
  // from 10 pixels on, where it is mostly turning.
  const float weight = std::max(0.0f, 1.0f - std::min(std::fabs(x1), 10.0f) * 0.1f);
  const float dy = y1 - y0;
  // The old vote damps single steps: with keep 0.75 and push 0.25, two turning steps give 0.4375
  // and one opposing step leaves 0.078, still turning. A vote of exactly 0 means straight.
  vote = std::fabs(f) > std::fabs(dy * weight) ? vote * keep + push : vote * keep - push;
  return {f, -dy, vote > 0};
}

void PaintSlider(const skins::CAnimBitmap& image, platform::DC& dc, platform::POINT origin,
                 std::int32_t offset) {
  const platform::POINT frame = image.frameSize;
  image.BlendInto(dc, origin.x, origin.y, frame.x, frame.y, 0, 0);
  const platform::RECT hr = image.handleRect;
  std::int32_t w = hr.right - hr.left, h = hr.bottom - hr.top;
  std::int32_t srcX = hr.left, srcY = hr.top;
  const bool vertical = image.mouseResponse == response::kVertical;
  std::int32_t along = std::max(offset, 0);
  // With offset -5 a handle 20 pixels long is drawn at 0 from its sixth row or column, 15 pixels
  // long. A handle cut away entirely leaves no size and is skipped below.
  if (offset < 0) (vertical ? (srcY -= offset, h += offset) : (srcX -= offset, w += offset));
  if (w <= 0 || h <= 0) return;
  if (vertical)
    image.BlendInto(dc, origin.x + hr.left, origin.y + along, w, h, srcX, srcY);
  else
    image.BlendInto(dc, origin.x + along, origin.y + hr.top, w, h, srcX, srcY);
}

void PaintFilmStrip(const skins::CAnimBitmap& image, platform::DC& dc, platform::POINT origin,
                    std::int32_t offset, Blend blend) {
  (image.*blend)(dc, origin.x, origin.y, image.frameSize.x, image.frameSize.y, 0, offset);
}

void PaintBarGraph(const skins::CAnimBitmap& image, platform::DC& dc, platform::POINT origin,
                   std::int32_t offset, Blend blend) {
  const std::int32_t fw = image.frameSize.x, fh = image.frameSize.y;
  // A descriptor's start and pitch may light more than the frame holds, or less than nothing.
  const std::int32_t lit = std::clamp(offset, 0, fh);
  (image.*blend)(dc, origin.x, origin.y + fh - lit, fw, lit, 0, fh - lit);
  (image.*blend)(dc, origin.x, origin.y, fw, fh - lit, 0, fh);
}

void PaintMissingImage(platform::DC& dc, const platform::RECT& client) {
  constexpr std::uint32_t kOutline = 0x7D7D7D, kPaper = 0xFFFFFF, kCross = 0xD02020;
  const platform::RECT c = client;
  dc.FillRect({c.left, c.top, c.right, c.top + 1}, kOutline);
  dc.FillRect({c.left, c.bottom - 1, c.right, c.bottom}, kOutline);
  dc.FillRect({c.left, c.top, c.left + 1, c.bottom}, kOutline);
  dc.FillRect({c.right - 1, c.top, c.right, c.bottom}, kOutline);
  // A torn picture: white paper with a red cross.
  constexpr std::int32_t kW = 14, kH = 16;
  // The white area is inset by one pixel, so the grey beneath it remains as a border.
  dc.FillRect({c.left, c.top, c.left + kW, c.top + kH}, kOutline);
  dc.FillRect({c.left + 1, c.top + 1, c.left + kW - 1, c.top + kH - 1}, kPaper);
  dc.MoveTo(c.left + 3, c.top + 4);
  dc.LineTo(c.left + kW - 3, c.top + kH - 4, kCross);
  dc.MoveTo(c.left + kW - 4, c.top + 4);
  dc.LineTo(c.left + 2, c.top + kH - 4, kCross);
}

// Clamping alone would let a NaN through, because its comparisons are all false.
float ClampUnit(float p) { return std::isnan(p) ? 0.0f : std::clamp(p, 0.0f, 1.0f); }

}  // namespace quillon::bitmap_face
