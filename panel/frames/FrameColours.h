#pragma once
// The system colours frames paint with, as surface pixels (greys read the same in either byte
// order): the button face, the button shadow and the light edge of the bevel.

#include <cstdint>

namespace quillon::frame_colour {
inline constexpr std::uint32_t kButtonFace = 0xF0F0F0;
inline constexpr std::uint32_t kButtonShadow = 0xA0A0A0;
inline constexpr std::uint32_t kBevelLight = 0xB4B4B4;
}  // namespace quillon::frame_colour
