/*
 * Links a held enum value to a wired enum control and copies the item list from the wire's side.
 * SendValue carries the value outwards and OnControlValueChanged brings it back, each setting
 * busy_ so that the other ignores the echo.
 */
#include "panel/controls/guimodules/ui_param_enum_in_B.h"

#include "document/plugs/IPlug.h"
#include "engine/text/NumberText.h"

namespace quillon {

QUILLON_REGISTER_GUI_MODULE(ui_param_enum_in_B);

ui_param_enum_in_B::ui_param_enum_in_B() { MapPins(); }

ui_param_enum_in_B::ui_param_enum_in_B(Module_Info* type) : GuiModule(type) { MapPins(); }

void ui_param_enum_in_B::MapPins() {
  MapPin(0, &name_);
  MapPin(1, &value_);
  MapPin(2, &listOut_);
}

void ui_param_enum_in_B::SetItemList(const std::u16string& list) {
  value_.EditMetaData([&list](MetaData_enum& metadata) { return metadata.SetEnumList(list); });
}

void ui_param_enum_in_B::ConnectParameters(bool connect) {
  GuiModule::ConnectParameters(connect);
  if (!connect) return;
  // The list is taken before the value is sent; without a plug of that name the present list
  // stays.
  if (IPlug* listOut = FindPlugByName(u"List Out")) SetItemList(listOut->GetListText());
  SendValue();
}

void ui_param_enum_in_B::OnPlugNotification(IPlug* plug, IPlug* data, std::int32_t code) {
  if (code == docob_code::kPlugValue) {
    // Uses the notifying plug itself when no data plug is given. The list is installed before the
    // value, which is read as decimal from the default text.
    IPlug* source = data ? data : plug;
    SetItemList(source->GetListText());
    value_.SetValue(static_cast<std::int16_t>(StringToInt(source->GetDefault(), 10)), nullptr);
  }
  GuiModule::OnPlugNotification(plug, data, code);
}

void ui_param_enum_in_B::OnFeatureChanged(generic_feature* feature) {
  PassOn(feature);
  if (feature == &value_) SendValue();
}

void ui_param_enum_in_B::SendValue() {
  // Stops a value that has just come from the wired enum from being sent back to it.
  if (busy_) return;
  busy_ = true;
  listOut_.SetValue(value_.GetValue());
  busy_ = false;
}

void ui_param_enum_in_B::OnControlValueChanged(generic_control* control) {
  if (control != &listOut_ || busy_) return;
  busy_ = true;
  value_.SetValueQuiet(listOut_.GetValue());
  busy_ = false;
}

}  // namespace quillon
