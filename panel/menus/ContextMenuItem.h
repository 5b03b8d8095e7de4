#pragma once
// One entry contributed to a context menu: who gets the command and how the entry shows. Owned by
// the builder; the targets are forgotten when they die. GUI thread only.

#include <cstdint>
#include <string>

namespace quillon {

class CUG;
class CVisualOb;

enum class MenuItemKind : std::int32_t {
  plain = 0,
  checked = 1,
  submenuStart = 2,
  submenuEnd = 3,
  separator = 4,
  greyed = 5,
};

struct ContextMenuItem {
  std::int32_t group = 0;  // shown by ascending group, separated between groups
  std::int32_t id = 0;     // the contributor's command id
  std::u16string text;     // for a submenu start, the submenu's title
  CUG* documentTarget = nullptr;
  CVisualOb* visualTarget = nullptr;
  MenuItemKind kind = MenuItemKind::plain;
  bool ownId = false;  // the menu command is `id`, not a running id of the builder
};

}  // namespace quillon
