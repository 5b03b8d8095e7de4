/*
 * Keeps a float and its text in step in both directions. A new float or a new number of decimals
 * goes through ShowValue to the text, and an edited text is parsed back into the float; busy_
 * tells the two apart.
 */
#include "panel/controls/guimodules/ui_text_to_float.h"

#include "engine/text/NumberText.h"

namespace quillon {

QUILLON_REGISTER_GUI_MODULE(ui_text_to_float);

namespace {
constexpr std::int16_t kAutoDecimals = -1;
constexpr char16_t kDecimalsList[] = u"<auto>=-1,0,1,2,3,4,5,6,7,8,9,10";
}  // namespace

ui_text_to_float::ui_text_to_float() { Setup(); }

ui_text_to_float::ui_text_to_float(Module_Info* type) : GuiModule(type) { Setup(); }

void ui_text_to_float::Setup() {
  decimals_.SetValueSilently(kAutoDecimals);
  decimals_.EditMetaData(
      [](MetaData_enum& metadata) { return metadata.SetEnumList(kDecimalsList); });
  MapPin(0, &value_);
  MapPin(1, &text_);
  MapPin(2, &decimals_);
}

void ui_text_to_float::OnControlValueChanged(generic_control* control) {
  if (control == &value_) ShowValue();
}

void ui_text_to_float::ShowValue() {
  // The flag makes OnFeatureChanged skip the text written here; parsed back, 0.126 shown as "0.1"
  // would become 0.1.
  busy_ = true;
  text_.SetValue(FloatToString(value_.GetValue(), decimals_.GetValue()), nullptr);
  busy_ = false;
}

void ui_text_to_float::OnFeatureChanged(generic_feature* feature) {
  if (feature == &text_ && !busy_) value_.SetValue(StringToFloat(text_.GetValue()));
  if (feature == &decimals_) ShowValue();
  PassOn(feature);
}

}  // namespace quillon
