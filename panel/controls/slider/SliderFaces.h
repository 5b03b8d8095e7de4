#pragma once
// Which face the "Slider" control shows for each value of its "Appearance" plug: a skinned
// bitmap control (with its skin image, latching or not), the native track bar or push button,
// or nothing. Pure data. GUI thread or any.

#include <cstdint>
#include <string_view>

namespace quillon {

enum class SliderFaceKind : std::uint8_t { none, trackBar, pushButton, bitmap };

struct SliderFace {
  SliderFaceKind kind = SliderFaceKind::none;
  std::u16string_view image;  // the skin image of a bitmap face
  bool latching = false;
};

// 0 track bar; 1 "vslider_med", 2 "hslider_med", 3 "knob_med", 4 "button", 5 "button"
// latching, 6 push button, 7 "knob_sm", 8 "button_sm", 9 "button_sm" latching; else none.
SliderFace SliderFaceFor(std::int16_t appearance);

// The looks that stand for an on/off button (4, 5, 6, 8, 9): their value reads as the nearer end
// of the range.
bool IsSliderButtonLook(std::int16_t appearance);

}  // namespace quillon
