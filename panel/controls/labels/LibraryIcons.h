#pragma once
// The small icons the library carries for the panel, drawn at the system's small-icon size.
// Icon 139 marks a disabled module (a red disc with a white bar); other ids are not among the
// library's icons. GUI thread.

#include <cstdint>

#include "platform/gfx/DC.h"

namespace quillon {

inline constexpr std::int32_t kDisabledIcon = 139;
// Named for a module's option marker, but not among the library's icons.
inline constexpr std::int32_t kOptionIcon = 141;

// Draws icon `id` with its top left corner at logical (x, y); false, drawing nothing, when the
// library has no such icon.
bool DrawLibraryIcon(platform::DC& dc, std::int32_t id, std::int32_t x, std::int32_t y);

}  // namespace quillon
