#pragma once
// The on-screen piano keyboard's geometry: white keys k = trunc(w / 50) + 4 pixels wide from note
// 36 (C) at the left edge, black keys two thirds as wide over the upper half, and the computer
// keys that play notes 48 to 76 (Z S X D C V G B H N J M, then Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P).
// Pure functions; the panel calls them on the GUI thread.

#include <array>
#include <cstdint>

#include "platform/gfx/DC.h"

namespace quillon::keyboard_layout {

inline constexpr std::int32_t kLowestNote = 36;
inline constexpr std::int32_t kNotes = 128;
inline constexpr std::int32_t kNoNote = -1;

inline std::int32_t WhiteKeyWidth(std::int32_t w) { return w / 50 + 4; }

// The note at (x, y) on a w x h face, within 0..127.
std::int32_t KeyAt(std::int32_t w, std::int32_t h, std::int32_t x, std::int32_t y);

// The note a computer key (a virtual-key code: 'A'..'Z', '0'..'9', or a lower-case letter)
// plays, else kNoNote.
std::int32_t NoteOfKey(std::uint32_t key);

// White keys, then black keys; notes whose flag is set are red.
void Paint(platform::DC& dc, std::int32_t w, std::int32_t h, const std::array<bool, kNotes>& down);

}  // namespace quillon::keyboard_layout
