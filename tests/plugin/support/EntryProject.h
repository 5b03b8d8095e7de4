#pragma once
// A play-through project whose panel holds one text entry ("TextEntry3") in the style "normal":
// kEntryFace at kEntrySize, black on light yellow; where it shows on the screen, and what. Test
// thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "platform/gfx/Surface.h"

namespace quillon::test {

inline constexpr const char* kEntryFace = "DejaVu Sans Mono";
inline constexpr std::int32_t kEntrySize = 16;
// The style's colours as the screen shows them (0x00RRGGBB).
inline constexpr std::uint32_t kEntryBackground = 0xFFFFC0, kEntryText = 0x000000;

std::vector<std::uint8_t> WriteEntryProject();

// The same with the entry multi-line, and a "Text Entry" control at kTextControlAt on the panel
// whose text, kTextControlStart at first, is a patch parameter the host's chunk carries.
inline constexpr platform::RECT kTextControlAt{220, 230, 380, 260};
inline constexpr char16_t kTextControlStart[] = u"start";
std::vector<std::uint8_t> WriteEntriesProject();

// The entry in what the screen shows: the style's background, with the 3 pixels around it that
// it leaves (empty when there is none).
platform::RECT EntryRectIn(const platform::Surface& screen);

// Whether `shown` (left to right) shows in `area` of the screen, pixel for pixel, as the face draws
// each character alone, one after another, in `colour` on `background`: the oracle for a line in
// its reading order.
bool EntryShows(const platform::Surface& screen, const platform::RECT& area,
                std::u16string_view shown, std::uint32_t colour = kEntryText,
                std::uint32_t background = kEntryBackground);

}  // namespace quillon::test
