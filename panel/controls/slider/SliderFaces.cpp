/*
 * Turns an appearance number into a slider face by indexing a constant table, so row order is the
 * mapping. Numbers outside 0 to 9 give a default face of kind none, with no image.
 */
#include "panel/controls/slider/SliderFaces.h"

#include <array>

namespace quillon {

namespace {

using enum SliderFaceKind;

constexpr std::array<SliderFace, 10> kFaces{{
    {trackBar, u"", false},
    {bitmap, u"vslider_med", false},
    {bitmap, u"hslider_med", false},
    {bitmap, u"knob_med", false},
    {bitmap, u"button", false},
    {bitmap, u"button", true},
    {pushButton, u"", false},
    {bitmap, u"knob_sm", false},
    {bitmap, u"button_sm", false},
    {bitmap, u"button_sm", true},
}};

}  // namespace

SliderFace SliderFaceFor(std::int16_t appearance) {
  if (appearance < 0 || appearance >= static_cast<std::int16_t>(kFaces.size())) return {};
  return kFaces[static_cast<std::size_t>(appearance)];
}

// Tests the numbers themselves, not kFaces, so a reordered table needs this list changed too.
bool IsSliderButtonLook(std::int16_t appearance) {
  return appearance == 4 || appearance == 5 || appearance == 6 || appearance == 8 ||
         appearance == 9;
}

}  // namespace quillon
