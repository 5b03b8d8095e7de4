#pragma once
// "Bools to List": one bool output per entry of the item list of the enum it is wired to, named
// after the entry; the bool of the current value reads true, the others false. Setting a bool
// true sets the enum to its entry's value. The bool pins follow the list: a longer list adds pins
// (saved with the module), a shorter one removes surplus pins from the end until a wired one;
// the declared first bool pin always stays. GUI thread only.

#include "panel/controls/guimodules/GuiModule.h"

namespace quillon {

class ui_bools_to_enum final : public GuiModule {
  QUILLON_DECLARE_DYNAMIC(ui_bools_to_enum)

 public:
  ui_bools_to_enum();
  explicit ui_bools_to_enum(Module_Info* type);

  void ConnectParameters(bool connect) override;
  void OnControlValueChanged(generic_control* control) override;
  void OnControlMetadataChanged(generic_control* control) override;
  void OnFeatureChanged(generic_feature* feature) override;

 private:
  void UpdateBools();
  void RebuildBoolPins();
  void AddBoolPin(const std::u16string& name);
  void RemoveSurplusPins(std::size_t keep);

  EnumControl value_{this};
  bool busy_ = false;
};

}  // namespace quillon
