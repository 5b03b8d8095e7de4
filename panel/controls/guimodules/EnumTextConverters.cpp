/*
 * Moves an enum's value and item list between GUI pins, in one direction per class, with the way
 * back for the value alone. A change at a followed control arrives through the control callbacks
 * and is published quietly on the held variables; a write into a held variable arrives through
 * OnFeatureChanged and is sent out through the control. MapPins runs in both constructors, so the
 * pins are backed before anything connects.
 */
#include "panel/controls/guimodules/EnumTextConverters.h"

namespace quillon {

QUILLON_REGISTER_GUI_MODULE(ui_conv_enum_int_text);
QUILLON_REGISTER_GUI_MODULE(ui_conv_int_text_enum);

// ---- "Sdk2 Enum To IntText" ----

ui_conv_enum_int_text::ui_conv_enum_int_text() { MapPins(); }

ui_conv_enum_int_text::ui_conv_enum_int_text(Module_Info* type) : GuiModule(type) { MapPins(); }

void ui_conv_enum_int_text::MapPins() {
  MapPin(0, &value_);
  MapPin(1, &choice_);
  MapPin(2, &itemList_);
}

// Runs the two handlers by hand once the base has connected, so the outputs start with the enum's
// present value and list rather than waiting for a first change.
void ui_conv_enum_int_text::ConnectParameters(bool connect) {
  GuiModule::ConnectParameters(connect);
  if (!connect) return;
  OnControlValueChanged(&value_);
  OnControlMetadataChanged(&value_);
}

void ui_conv_enum_int_text::OnControlValueChanged(generic_control* control) {
  if (control == &value_) choice_.SetValueQuiet(value_.GetValue());
}

void ui_conv_enum_int_text::OnControlMetadataChanged(generic_control* control) {
  if (control == &value_) itemList_.SetValueQuiet(value_.GetMetaData().GetEnumList());
}

// Only the choice travels back; a write into the item list goes to the base and leaves the enum's
// list alone.
void ui_conv_enum_int_text::OnFeatureChanged(generic_feature* feature) {
  if (feature != &choice_) return PassOn(feature);
  // The cast keeps the low 16 bits: a choice of 70000 sets the enum to 70000 - 65536 = 4464.
  value_.SetValue(static_cast<std::int16_t>(choice_.GetValue()));
}

// ---- "Sdk2 IntText to Enum" ----

ui_conv_int_text_enum::ui_conv_int_text_enum() { MapPins(); }

ui_conv_int_text_enum::ui_conv_int_text_enum(Module_Info* type) : GuiModule(type) { MapPins(); }

void ui_conv_int_text_enum::MapPins() {
  MapPin(0, &choice_);
  MapPin(1, &itemList_);
  MapPin(2, &value_);
}

void ui_conv_int_text_enum::ConnectParameters(bool connect) {
  GuiModule::ConnectParameters(connect);
  if (!connect) return;
  TakeChoice();
  TakeItemList();
}

// Value and list come over separate wires, so each is taken without touching the other.
void ui_conv_int_text_enum::OnControlValueChanged(generic_control* control) {
  if (control == &choice_) TakeChoice();
  if (control == &itemList_) TakeItemList();
}

void ui_conv_int_text_enum::TakeChoice() {
  value_.SetValueQuiet(static_cast<std::int16_t>(choice_.GetValue()));
}

void ui_conv_int_text_enum::TakeItemList() {
  const std::u16string& list = itemList_.GetValue();
  value_.EditMetaData([&list](MetaData_enum& metadata) { return metadata.SetEnumList(list); });
}

void ui_conv_int_text_enum::OnFeatureChanged(generic_feature* feature) {
  if (feature != &value_) return PassOn(feature);
  choice_.SetValue(value_.GetValue());
}

}  // namespace quillon
