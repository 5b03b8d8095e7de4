#pragma once
// A play-through project whose panel holds a "Text Entry" titled "Note", for a text as long as
// an entry takes, beside a vertical "Slider" with its read-out where the demo's Volume stands
// (the editor as large as the demo's). Test and benchmark thread only.

#include <cstdint>
#include <vector>

#include "platform/gfx/RectPoint.h"
#include "platform/gfx/Surface.h"

namespace quillon::test {

inline constexpr platform::RECT kNoteRect{20, 40, 270, 70};

std::vector<std::uint8_t> WriteNoteProject();

// A point inside the first white box in `area` of what the screen shows (an edit box: the note's,
// a read-out), a few pixels from its left; (-1, -1) when there is none.
platform::POINT WhiteBoxIn(const platform::Surface& screen, const platform::RECT& area);

}  // namespace quillon::test
