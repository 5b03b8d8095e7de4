#pragma once
// The flag bits of a visual object.

#include <cstdint>

namespace quillon::vflag {
inline constexpr std::uint32_t kSelected = 0x1;
// Layout bits read by the groups and the panel view.
inline constexpr std::uint32_t kKeepWidth = 0x2;
inline constexpr std::uint32_t kCentreInColumn = 0x4;
inline constexpr std::uint32_t kFillColumn = 0x10;
inline constexpr std::uint32_t kKeepHeight = 0x20;
inline constexpr std::uint32_t kFillRow = 0x800;
inline constexpr std::uint32_t kVisible = 0x8;
inline constexpr std::uint32_t kReadOnly = 0x40;
inline constexpr std::uint32_t kOwned = 0x100;
inline constexpr std::uint32_t kMovable = 0x200;
inline constexpr std::uint32_t kRepaintOnSelect = 0x400;
inline constexpr std::uint32_t kNoHitTest = 0x1000;
inline constexpr std::uint32_t kMenuToParent = 0x2000;
inline constexpr std::uint32_t kTooltip = 0x4000;
inline constexpr std::uint32_t kFocusable = 0x10000;
inline constexpr std::uint32_t kEraseOnMove = 0x40000;
inline constexpr std::uint32_t kHintFromParent = 0x80000;
inline constexpr std::uint32_t kNoScrollWindow = 0x100000;
inline constexpr std::uint32_t kAutoSize = 0x200000;
// Set by the image controls as their faces always had them; nothing here reads them.
inline constexpr std::uint32_t kUnread80 = 0x80, kUnread8000 = 0x8000;
// An image control's: hint from the parent, tooltip, menu to the parent, centred in a cell.
inline constexpr std::uint32_t kImageControl =
    kHintFromParent | kTooltip | kMenuToParent | kCentreInColumn | kUnread8000;
}  // namespace quillon::vflag
