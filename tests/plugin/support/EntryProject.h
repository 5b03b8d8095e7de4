#pragma once
// A play-through project whose panel holds one text entry ("TextEntry3") in the style "normal":
// kEntryFace at kEntrySize, black on light yellow, and where it shows on the screen. Test thread
// only.

#include <cstdint>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "platform/gfx/Surface.h"

namespace quillon::test {

inline constexpr const char* kEntryFace = "DejaVu Sans Mono";
inline constexpr std::int32_t kEntrySize = 16;
// The style's colours as the screen shows them (0x00RRGGBB).
inline constexpr std::uint32_t kEntryBackground = 0xFFFFC0, kEntryText = 0x000000;

std::vector<std::uint8_t> WriteEntryProject();

// The entry in what the screen shows: the style's background, with the 3 pixels around it that
// it leaves (empty when there is none).
platform::RECT EntryRectIn(const platform::Surface& screen);

}  // namespace quillon::test
