/*
 * Steps a wired enum when a button's bool turns false. Both modules end in StepEnumControl and
 * differ in where the bools live: one hears wired controls through OnControlValueChanged, the
 * other its own variables through OnFeatureChanged.
 */
#include "panel/controls/guimodules/Incrementors.h"

namespace quillon {

QUILLON_REGISTER_GUI_MODULE(ui_incrementor);
QUILLON_REGISTER_GUI_MODULE(ui_incrementor2);

// In a list holding 0, 1 and 2, an increment from 2 writes 0 with wrap and 2 without. A list
// without entries yields no value, so nothing is written.
void StepEnumControl(EnumControl& value, StepDirection direction, bool wrap) {
  const std::optional<std::int32_t> stepped =
      StepEnumValue(value.GetMetaData().GetEnumList(), value.GetValue(), direction, wrap);
  if (stepped) value.SetValue(static_cast<std::int16_t>(*stepped));
}

ui_incrementor::ui_incrementor() { MapPins(); }

ui_incrementor::ui_incrementor(Module_Info* type) : GuiModule(type) { MapPins(); }

void ui_incrementor::MapPins() {
  MapPin(0, &value_);
  MapPin(1, &increment_);
  MapPin(2, &decrement_);
  MapPin(3, &wrap_);
}

void ui_incrementor::OnControlValueChanged(generic_control* control) {
  // Pressing turns the bool true and does nothing; wrap is read at the moment of release.
  if (control == &increment_ && !increment_.GetValue())
    StepEnumControl(value_, StepDirection::increment, wrap_.GetValue());
  if (control == &decrement_ && !decrement_.GetValue())
    StepEnumControl(value_, StepDirection::decrement, wrap_.GetValue());
}

ui_incrementor2::ui_incrementor2() { MapPins(); }

ui_incrementor2::ui_incrementor2(Module_Info* type) : GuiModule(type) { MapPins(); }

void ui_incrementor2::MapPins() {
  MapPin(0, &value_);
  MapPin(1, &increment_);
  MapPin(2, &decrement_);
  MapPin(3, &wrap_);
}

void ui_incrementor2::OnFeatureChanged(generic_feature* feature) {
  if (feature == &increment_ && !increment_.GetValue())
    StepEnumControl(value_, StepDirection::increment, wrap_.GetValue());
  if (feature == &decrement_ && !decrement_.GetValue())
    StepEnumControl(value_, StepDirection::decrement, wrap_.GetValue());
  // The base is told of the button features too, not just of those this method leaves unhandled.
  PassOn(feature);
}

}  // namespace quillon
