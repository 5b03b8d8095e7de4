#pragma once
// The faces of the list control ("List Entry"), by its "Appearance":
//   0 a drop-down list on the parameter's value, item list and controller menu;
//   1 an LED per item (showing the choice) and a step button; 2 the same with each item's name;
//   3 a step button and the chosen item's name; 4 a latching button and the name per item;
//   5 a rotary switch with the names around it; 6 the switch alone;
//   7 "previous" and "next" arrows and the chosen item's name;
//   any other value no face.
// A list longer than kMaxComboItems shows its first kMaxComboItems items, as the drop-down list
// does. GUI thread only.

#include <cstdint>

namespace quillon {

class CGroupStack;
class CVisualOb;
class Ctl_Combo;

// Builds the face into `stack`, an owned child of `panel`.
void BuildListFace(Ctl_Combo& control, std::int32_t appearance, CVisualOb& panel,
                   CGroupStack& stack);

}  // namespace quillon
