#pragma once
// "PatchMemListIn_B": joins its enum patch parameter ("Name" and "Value", bound by the patch
// automation) to the enum wired to "List Out", both ways, taking the item list from that wire. A
// re-entrancy flag keeps a change from coming back to where it came from. GUI thread only.

#include "panel/controls/guimodules/GuiModule.h"

namespace quillon {

class ui_param_enum_in_B final : public GuiModule {
  QUILLON_DECLARE_DYNAMIC(ui_param_enum_in_B)

 public:
  ui_param_enum_in_B();
  explicit ui_param_enum_in_B(Module_Info* type);

  void ConnectParameters(bool connect) override;
  void OnPlugNotification(IPlug* plug, IPlug* data, std::int32_t code) override;
  void OnControlValueChanged(generic_control* control) override;
  void OnFeatureChanged(generic_feature* feature) override;

 private:
  void MapPins();
  void SetItemList(const std::u16string& list);
  void SendValue();

  TextVariable name_{this};
  EnumVariable value_{this};
  EnumControl listOut_{this};
  bool busy_ = false;
};

}  // namespace quillon
