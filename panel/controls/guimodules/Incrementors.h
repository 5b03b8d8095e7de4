#pragma once
// "Increment" (`ui_incrementor`) and "Increment2" (`ui_incrementor2`): step the enum wired to
// "Value" to the next or previous entry of its item list (EnumStepping.h) when the "Increment" or
// "Decrement" button is released (its bool turns false), wrapping at the ends when "Wrap" is on.
// "Increment" follows wired bool outputs; "Increment2" holds the bools itself and buttons write
// into them. GUI thread only.

#include "panel/controls/guimodules/EnumStepping.h"
#include "panel/controls/guimodules/GuiModule.h"

namespace quillon {

class ui_incrementor final : public GuiModule {
  QUILLON_DECLARE_DYNAMIC(ui_incrementor)

 public:
  ui_incrementor();
  explicit ui_incrementor(Module_Info* type);

  void OnControlValueChanged(generic_control* control) override;

 private:
  void MapPins();

  EnumControl value_{this};
  BoolControl increment_{this};
  BoolControl decrement_{this};
  variable<bool, MetaData_none> wrap_;
};

class ui_incrementor2 final : public GuiModule {
  QUILLON_DECLARE_DYNAMIC(ui_incrementor2)

 public:
  ui_incrementor2();
  explicit ui_incrementor2(Module_Info* type);

  void OnFeatureChanged(generic_feature* feature) override;

 private:
  void MapPins();

  EnumControl value_{this};
  BoolVariable increment_{this};
  BoolVariable decrement_{this};
  variable<bool, MetaData_none> wrap_;
};

// Steps the enum `value` follows, writing the new value upstream; nothing over an empty list.
void StepEnumControl(EnumControl& value, StepDirection direction, bool wrap);

}  // namespace quillon
