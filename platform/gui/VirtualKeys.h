#pragma once
// The key numbers windows give in key messages (Windows virtual-key numbers; the X11 layer maps
// key symbols to them), and the key-down flag of a key already held. Any thread.

#include <cstdint>

namespace quillon::platform::vk {

inline constexpr std::uint32_t kBack = 8, kTab = 9, kReturn = 13, kShift = 16, kControl = 17,
                               kAlt = 18, kEscape = 27, kSpace = 32, kPrior = 33, kNext = 34,
                               kEnd = 35, kHome = 36, kLeft = 37, kUp = 38, kRight = 39, kDown = 40,
                               kInsert = 45, kDelete = 46, kF1 = 0x70, kF4 = 0x73;

// Set in a key-down's flags when the key was already down (an auto-repeat).
inline constexpr std::uint32_t kWasDownFlag = 0x4000;

}  // namespace quillon::platform::vk
