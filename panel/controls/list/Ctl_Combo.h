#pragma once
// The document of the "List Entry" module: one enum parameter (the chosen item's value, not its
// position) shown as a drop-down list, LEDs or buttons per item, a stepping selector, arrows or a
// rotary switch (ListFaces.h), chosen by the "Appearance" plug. The items are the list of the plug
// at the far end of the first wire of "Choice"; "<none>" (one item, value 0) when that plug has no
// wire or its list has no entry. The value lives in the patch parameter behind pin 10, taken as
// 16 bits; the control keeps no copy. Every write ends in code 31 (data 0) to the faces.
//
// Plug notices: 27 (a wired plug's list changed) rebuilds every face but the drop-down list, which
// follows the parameter's list itself (code 25 to the parent structure); 47 sets the value from the
// plug's text.
//
// Persistent as "Ctl_Combo", schema 1: the CUG record, then the panel rectangle.
// GUI thread only.

#include <cstdint>
#include <string>

#include "panel/controls/base/CControl.h"
#include "panel/pins/GuiPinIn.h"

namespace quillon {

namespace plug_code {
inline constexpr std::int32_t kSetValueFromText = 47;
}  // namespace plug_code

class Ctl_Combo : public CControl {
  QUILLON_DECLARE_DYNAMIC(Ctl_Combo)

 public:
  static constexpr std::int32_t kValuePin = 10;
  static constexpr char16_t kNoItems[] = u"<none>";

  Ctl_Combo();
  explicit Ctl_Combo(Module_Info* type);
  ~Ctl_Combo() override;

  void Serialize(platform::CArchive& ar) override { SerializeWithRect(ar, true); }
  void BuildPanelView(CVisualOb* panel) override;
  void OnPlugNotification(IPlug* plug, IPlug* data, std::int32_t code) override;
  // With the parameter connected it takes the item list of a wired "Choice": a wire read with the
  // project came before the parameter.
  void ConnectParameters(bool connect) override;

  // The value taken as 16 bits into the parameter, then code 31 (data 0).
  void SetIntValue(std::int32_t patch, std::int32_t value) override;
  // The stored value, sign-extended from 16 bits; 0 without patch memory.
  std::int32_t GetIntValue(std::int32_t patch) override;
  std::u16string GetListText() override;

  // "Appearance" as a decimal integer; 0 without the plug.
  std::int32_t Appearance();
  IGuiHostParameter* ValueParameter() { return ParameterOfPlug(kValuePin); }

 private:
  // The plug at the far end of the first wire of "Choice"; null without one.
  IPlug* ChoiceTarget();

  // Bound to the value field by the panel's automation: a change from the host or the DSP side
  // reaches the faces.
  GuiPinIn<std::int32_t> valuePin_;
  bool writing_ = false;
};

}  // namespace quillon
