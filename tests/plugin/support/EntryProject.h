#pragma once
// A play-through project whose panel holds one text entry in the style "normal": black on light
// yellow in "DejaVu Sans Mono", and the oracle for a text as that face draws it. Test thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "platform/gfx/Surface.h"

namespace quillon::test {

inline constexpr const char* kEntryFace = "DejaVu Sans Mono";
inline constexpr std::int32_t kEntryFaceSize = 16;
// The style's colours as the screen shows them (0x00RRGGBB).
inline constexpr std::uint32_t kEntryBackground = 0xFFFFC0, kEntryText = 0x000000;

std::vector<std::uint8_t> EntryProject();

// `shown` (left to right) as the face draws each character alone, one after another on
// `background`: the oracle for a line in its reading order.
platform::Surface OneByOne(std::u16string_view shown, std::uint32_t colour,
                           std::uint32_t background);

// Whether `part` shows somewhere in `screen` inside `area`, pixel for pixel.
bool Shows(const platform::Surface& screen, const platform::RECT& area,
           const platform::Surface& part);

// The entry in a screenshot: the style's background, with the 3 pixels around it that it leaves.
platform::RECT EntryRect(const platform::Surface& screen);

}  // namespace quillon::test
