#pragma once
// What the skinned bitmap controls share: the image's mouse responses, the arrow keys, the
// rotary drag's vote between turning and straight dragging, and the painting of a slider, a film
// strip and a bar graph from an animation bitmap. Every draw stays inside the image and the
// clip (the blits clip), and offsets outside the image draw less, never elsewhere. GUI thread.

#include <cstdint>

#include "panel/skins/CAnimBitmap.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/RectPoint.h"

namespace quillon::bitmap_face {

namespace response {
inline constexpr std::int32_t kNone = -1;
inline constexpr std::int32_t kVertical = 0;
inline constexpr std::int32_t kHorizontal = 1;
inline constexpr std::int32_t kButton = 2;
inline constexpr std::int32_t kRotary = 3;
inline constexpr std::int32_t kStepping = 4;
}  // namespace response

// +1 for the Up and Right arrows, -1 for Down and Left, 0 for any other key.
std::int32_t ArrowDelta(std::uint32_t key);

struct RotaryMove {
  float turn;      // reach x 20 x the angle turned around the centre, in radians
  float straight;  // pixels moved upwards
  bool turning;    // the vote favours turning
};
// One step of a rotary drag inside `rect` (the control's, for its size) from `previous` to
// `current` (own coordinates). The vote becomes vote x keep + push when turning outweighs the
// straight movement near the vertical centre line, else vote x keep - push.
RotaryMove RotaryDrag(const platform::RECT& rect, platform::POINT previous, platform::POINT current,
                      float& vote, float keep, float push);

using Blend = void (skins::CSkinBitmap::*)(platform::DC&, std::int32_t, std::int32_t, std::int32_t,
                                           std::int32_t, std::int32_t, std::int32_t) const;

// The background (first frame), then the handle at `offset` along the slider's axis; a negative
// offset cuts the part of the handle before the origin.
void PaintSlider(const skins::CAnimBitmap& image, platform::DC& dc, platform::POINT origin,
                 std::int32_t offset);
// The frame that starts at row `offset`.
void PaintFilmStrip(const skins::CAnimBitmap& image, platform::DC& dc, platform::POINT origin,
                    std::int32_t offset, Blend blend);
// `offset` pixels of the lit first frame from the bottom, the unlit second frame above them.
void PaintBarGraph(const skins::CAnimBitmap& image, platform::DC& dc, platform::POINT origin,
                   std::int32_t offset, Blend blend);

// The stand-in of a control without its image: a grey outline of `client` and a 14 x 16 marker
// in its top-left corner.
void PaintMissingImage(platform::DC& dc, const platform::RECT& client);

// A position from 0 to 1; a value that is not a number counts as 0.
float ClampUnit(float p);

}  // namespace quillon::bitmap_face
