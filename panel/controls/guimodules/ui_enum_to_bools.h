#pragma once
// "List To Bools": an enum output whose value i stands for the bool input at pin i + 1 (the
// auto-duplicating "Spare" pins). The input that turns true sets the value to its position; a
// value set from the far side turns its bool on and the previous one off. A value outside the
// wired pins is ignored. Removing a bool pin resets the value to 0. GUI thread only.

#include "panel/controls/guimodules/GuiModule.h"

namespace quillon {

class ui_enum_to_bools final : public GuiModule {
  QUILLON_DECLARE_DYNAMIC(ui_enum_to_bools)

 public:
  ui_enum_to_bools();
  explicit ui_enum_to_bools(Module_Info* type);

  void ConnectParameters(bool connect) override;
  void RemovePlug(IPlug* plug) override;
  void OnControlValueChanged(generic_control* control) override;
  void OnFeatureChanged(generic_feature* feature) override;

 private:
  using BoolInput = control_std<bool, MetaData_none>;
  // The bool control of the plug at `position`; null when it has none.
  BoolInput* BoolAt(std::size_t position) const;
  void Select(std::int32_t value);

  EnumVariable value_{this};
  BoolInput* current_ = nullptr;
};

}  // namespace quillon
