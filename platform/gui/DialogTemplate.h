#pragma once
// What a dialog shows, as its template describes it: its size and each control's kind, id, text
// and rectangle in dialog units (a horizontal unit is a quarter of the font's average character
// width, a vertical one an eighth of its height), in tab order. Any thread (plain data).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/RectPoint.h"

namespace quillon::platform {

enum class DialogControlKind { label, edit, button, list, spin };

struct DialogControl {
  DialogControlKind kind = DialogControlKind::label;
  std::int32_t id = -1;
  std::u16string text;  // a label's or button's caption
  // x, y, width, height in dialog units.
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool defaultButton = false;
  bool multiLine = false;  // an edit of several lines, broken at its width
  bool readOnly = false;
  bool centred = false;
  // A spin's edit: the control it steps (its number within the dialog's range for the spin).
  std::int32_t buddy = 0;
};

struct DialogTemplate {
  std::int32_t width = 0, height = 0;  // dialog units
  std::vector<DialogControl> controls;
};

// Dialog units to pixels for a font whose average character is `baseX` wide and `baseY` high.
struct DialogUnits {
  std::int32_t baseX = 6, baseY = 13;
  std::int32_t X(std::int32_t units) const { return units * baseX / 4; }
  std::int32_t Y(std::int32_t units) const { return units * baseY / 8; }
  RECT Rect(const DialogControl& c) const {
    return {X(c.x), Y(c.y), X(c.x + c.width), Y(c.y + c.height)};
  }
};

}  // namespace quillon::platform
