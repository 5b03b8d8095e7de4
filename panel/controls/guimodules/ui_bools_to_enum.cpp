/*
 * Spreads an enum over bool outputs, pairing the plug at position p with list entry p - 1. Value
 * changes go through UpdateBools to the pins, list changes go through RebuildBoolPins, and a bool
 * written from outside comes back through OnFeatureChanged to the enum. All three walk plugs and
 * entries in step, so the order of the plugs must stay that of the list. While busy_ is set,
 * control callbacks are ignored.
 */
#include "panel/controls/guimodules/ui_bools_to_enum.h"

#include <algorithm>

#include "document/plugs/CPlug4.h"
#include "document/plugs/PlugDescriptionSelfContained.h"
#include "document/plugs/Plug_decorator_sdk2.h"
#include "engine/module/PinDatatype.h"
#include "engine/text/EnumList.h"
#include "engine/text/NumberText.h"
#include "platform/gui/MessageBox.h"

namespace quillon {

QUILLON_REGISTER_GUI_MODULE(ui_bools_to_enum);

namespace {
using BoolValue = variable_base<bool, MetaData_none>;
// The first bool pin is the type's own; later ones are made here.
constexpr std::size_t kFirstBoolPin = 1;
// Lists longer than this (a "range" list may name 2^31 values) get no more pins.
constexpr std::size_t kMaxBoolPins = 1024;
}  // namespace

ui_bools_to_enum::ui_bools_to_enum() { MapPin(0, &value_); }

ui_bools_to_enum::ui_bools_to_enum(Module_Info* type) : GuiModule(type) { MapPin(0, &value_); }

void ui_bools_to_enum::ConnectParameters(bool connect) {
  GuiModule::ConnectParameters(connect);
  if (connect) UpdateBools();
}

void ui_bools_to_enum::OnControlValueChanged(generic_control* control) {
  if (control == &value_ && !busy_) UpdateBools();
}

void ui_bools_to_enum::OnControlMetadataChanged(generic_control* control) {
  if (control == &value_ && !busy_) RebuildBoolPins();
}

// Compares values, not positions, so two entries that share the current value both read true. The
// walk ends at the shorter of list and pins, or at the first plug without a bool value.
void ui_bools_to_enum::UpdateBools() {
  busy_ = true;
  const std::int32_t current = value_.GetValue();
  it_enum_list entry(value_.GetMetaData().GetEnumList());
  entry.First();
  for (IPlug* plug : PlugsFrom(kFirstBoolPin)) {
    BoolValue* bit = PlugValue<bool, MetaData_none>(plug);
    if (entry.IsDone() || !bit) break;
    bit->SetValueQuiet(entry.value() == current);
    entry.Next();
  }
  busy_ = false;
}

void ui_bools_to_enum::OnFeatureChanged(generic_feature* feature) {
  it_enum_list entry(value_.GetMetaData().GetEnumList());
  entry.First();
  for (IPlug* plug : PlugsFrom(kFirstBoolPin)) {
    if (entry.IsDone()) break;
    BoolValue* bit = PlugValue<bool, MetaData_none>(plug);
    if (bit && bit == feature) {
      // A bool turned false selects nothing, and the entry that is already current is not written
      // again.
      if (bit->GetValue() && entry.value() != value_.GetValue()) {
        value_.SetValue(static_cast<std::int16_t>(entry.value()));
        // Turns off the bool of the entry that was selected before.
        UpdateBools();
      }
      return;
    }
    entry.Next();
  }
  PassOn(feature);
}

// Renames the pins that have an entry, then adds or removes the difference: 3 pins and 5 entries
// give three renames and two new pins. Equal counts end after the renames, without telling the
// parent.
void ui_bools_to_enum::RebuildBoolPins() {
  it_enum_list entry(value_.GetMetaData().GetEnumList());
  entry.First();
  const std::vector<IPlug*> bools = PlugsFrom(kFirstBoolPin);
  std::size_t renamed = 0;
  for (; renamed < bools.size() && !entry.IsDone(); ++renamed, entry.Next()) {
    // A plug without a bool value stops the whole rebuild, before any pin is added or removed.
    if (!PlugValue<bool, MetaData_none>(bools[renamed])) return;
    bools[renamed]->SetName(std::u16string(entry.label()));
  }
  if (!entry.IsDone()) {
    // Counting starts at the existing pins, so the limit covers old and new ones together.
    std::size_t count = bools.size();
    for (; !entry.IsDone() && count < kMaxBoolPins; entry.Next(), ++count)
      AddBoolPin(std::u16string(entry.label()));
    if (!entry.IsDone())
      platform::MessageBox(
          u"\"" + GetTitle() + u"\": the item list has more than " +
              IntToString(static_cast<std::int32_t>(kMaxBoolPins)) + u" entries; only the first " +
              IntToString(static_cast<std::int32_t>(kMaxBoolPins)) + u" get a pin.",
          platform::MB_OK | platform::MB_ICONWARNING);
  } else if (renamed < bools.size()) {
    // The count includes the enum's plug: two entries keep 1 + 2 = 3 plugs. An empty list still
    // keeps 2, which saves the declared first bool pin.
    RemoveSurplusPins(kFirstBoolPin + std::max<std::size_t>(renamed, 1));
  } else {
    return;
  }
  if (CDocOb* parent = GetParent())
    parent->NotifyChange(docob_code::kChildPlugsChanged, GetHandle());
}

void ui_bools_to_enum::AddBoolPin(const std::u16string& name) {
  SelfContainedPin pin;
  // Taken before the plug is added, so the index equals the position the new plug will have.
  pin.pinIndex = static_cast<std::int32_t>(Plugs().size());
  pin.name = name;
  pin.datatype = kDtBool;
  pin.direction = kDirOut;
  auto* plug = new CPlugSdk2Dynamic(this, new PlugDescriptionSelfContained(std::move(pin)));
  // The new pin is not mapped to a member, so its decorator supplies the bool value that PlugValue
  // later finds.
  plug->InsertDecorator(new Plug_decorator_sdk2);
  AddPlugAndNotify(plug);
  plug->ConnectParameter(false);
}

void ui_bools_to_enum::RemoveSurplusPins(std::size_t keep) {
  while (Plugs().size() > keep) {
    IPlug* last = Plugs().back();
    // A wired pin ends the removal, so unwired surplus pins before it stay as well, and positions
    // keep matching entries.
    if (last->GetLineCount() > 0) return;
    CUG::RemovePlug(last);
  }
}

}  // namespace quillon
