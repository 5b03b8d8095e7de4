/*
 * Ties an enum value to a row of bool inputs by position: the bool at plug 3 stands for value 2. A
 * bool turning true sets the value in OnControlValueChanged, while a value written from outside
 * goes through OnFeatureChanged to Select, which switches the bools. Both paths keep current_ at
 * the bool that is on, so that Select knows which one to turn off.
 */
#include "panel/controls/guimodules/ui_enum_to_bools.h"

#include "document/plugs/IPlug.h"

namespace quillon {

QUILLON_REGISTER_GUI_MODULE(ui_enum_to_bools);

namespace {
namespace enum_to_bools {
constexpr std::size_t kFirstBoolPin = 1;
}  // namespace enum_to_bools
}  // namespace

ui_enum_to_bools::ui_enum_to_bools() { MapPin(0, &value_); }

ui_enum_to_bools::ui_enum_to_bools(Module_Info* type) : GuiModule(type) { MapPin(0, &value_); }

ui_enum_to_bools::BoolInput* ui_enum_to_bools::BoolAt(std::size_t position) const {
  return PlugControl<bool, MetaData_none>(GetPlug(position));
}

void ui_enum_to_bools::OnControlValueChanged(generic_control* control) {
  auto* bit = dynamic_cast<BoolInput*>(control);
  // A bool turning false leaves the value alone; this also ignores the false that Select writes to
  // the previous bool.
  if (!bit || !bit->GetValue()) return;
  for (std::size_t position = enum_to_bools::kFirstBoolPin; position < Plugs().size(); ++position)
    if (BoolAt(position) == bit) {
      value_.SetValueQuiet(static_cast<std::int16_t>(position - enum_to_bools::kFirstBoolPin));
      current_ = bit;
      return;
    }
}

void ui_enum_to_bools::ConnectParameters(bool connect) {
  GuiModule::ConnectParameters(connect);
  if (!connect) return;
  // If several inputs are already true, the first one decides the value and the others are left as
  // they are.
  for (std::size_t position = enum_to_bools::kFirstBoolPin; position < Plugs().size(); ++position)
    if (BoolInput* bit = BoolAt(position); bit && bit->GetValue()) {
      value_.SetValueQuiet(static_cast<std::int16_t>(position - enum_to_bools::kFirstBoolPin));
      current_ = bit;
      return;
    }
}

void ui_enum_to_bools::OnFeatureChanged(generic_feature* feature) {
  if (feature != &value_) return PassOn(feature);
  Select(value_.GetValue());
}

// Negative values are dropped before the cast to size_t, which would turn them into huge
// positions.
void ui_enum_to_bools::Select(std::int32_t value) {
  if (value < 0) return;
  const std::size_t position = enum_to_bools::kFirstBoolPin + static_cast<std::size_t>(value);
  IPlug* plug = GetPlug(position);
  // A spare is the unwired duplicating pin: it stands for no value yet.
  if (!plug || (plug->AutoDuplicates() && plug->GetLineCount() == 0)) return;
  BoolInput* bit = BoolAt(position);
  if (!bit) return;
  if (current_ && current_ != bit) current_->SetValue(false);
  // Set before the write below, so a callback from that write already finds the new bool as the
  // current one.
  current_ = bit;
  bit->SetValue(true);
}

void ui_enum_to_bools::RemovePlug(IPlug* plug) {
  // current_ does not own the control, so it is cleared before the base removes the plug;
  // otherwise the next Select could write through a dangling pointer.
  if (current_ && static_cast<generic_control*>(plug->GetGuiControl()) == current_)
    current_ = nullptr;
  GuiModule::RemovePlug(plug);
  // Removal shifts later pins down, so the old value may now stand for another bool. With the
  // value at 0 already there is no change to write, and Select turns on the bool now in first
  // place directly.
  if (value_.GetValue() == 0)
    Select(0);
  else
    value_.SetValue(0, nullptr);
  if (CDocOb* parent = GetParent())
    parent->NotifyChange(docob_code::kChildPlugsChanged, GetHandle());
}

}  // namespace quillon
