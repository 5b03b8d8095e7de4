#pragma once
// A play-through project whose panel holds one "Slider" shown as a knob, titled with a line of
// `length` characters ("M", so that a centred title shows the same glyphs whatever its even
// length), in a skin whose text styles ask for the largest text (1024 px); the editor is
// kLongTitleEditorWidth x kLongTitleEditorHeight. Test and benchmark thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon::test {

inline constexpr std::int32_t kLongTitleEditorWidth = 300;
inline constexpr std::int32_t kLongTitleEditorHeight = 1000;  // the glyphs reach down to y 990
// The title's colour on screen (0x00RRGGBB).
inline constexpr std::uint32_t kLongTitleColour = 0xFFFFFF;

std::vector<std::uint8_t> WriteLongTitleProject(std::size_t length);

}  // namespace quillon::test
