/*
 * Translates between a control's position and an enumerated parameter's value, in both directions.
 * SetFromControl writes the parameter according to the mode and item, while OnParameterChanged
 * moves the control to match. Both use the parameter's text, and stepping looks its number up in
 * the list.
 */
#include "panel/mappers/control_mapper_bmc_enum.h"

#include <utility>

#include "document/features/generic_parameter.h"
#include "engine/text/EnumList.h"
#include "engine/text/NumberText.h"

namespace quillon {

namespace {
std::int32_t CurrentValue(generic_parameter& parameter) {
  return StringToInt(parameter.GetValueText(), 10);
}
}  // namespace

control_mapper_bmc_enum::control_mapper_bmc_enum(generic_parameter* parameter, std::int32_t mode,
                                                 std::u16string item, MappedControl* control)
    : control_mapper_bmc(control), mode_(mode), item_(std::move(item)) {
  Attach(parameter);
}

float control_mapper_bmc_enum::GetForControl() {
  generic_parameter* parameter = GetParameter();
  if (parameter == nullptr) return 0.0f;
  if (mode_ == kWholeList)
    return pending_ >= 0.0f
               ? pending_
               : EnumValueToNormalized(parameter->GetListText(), CurrentValue(*parameter));
  if (!StandsForItem()) return 0.0f;
  return parameter->GetValueText() == item_ ? 1.0f : 0.0f;
}

void control_mapper_bmc_enum::SetFromControl(float position) {
  generic_parameter* parameter = GetParameter();
  if (parameter == nullptr) return;
  if (mode_ == kWholeList) {
    // A change report during SetNormalized makes GetForControl answer this position, so the
    // control stays at, say, 0.4 instead of jumping to an entry's own 0.5 in a list of three.
    // Afterwards -1 returns it to the parameter's value.
    pending_ = position;
    parameter->SetNormalized(position);
    pending_ = -1.0f;
    return;
  }
  if (StandsForItem()) {
    if (position > 0.0f) parameter->SetValueText(item_);
    return;
  }
  // OnParameterChanged does not move a stepping control, so its pressed and released positions are
  // set here.
  if (Control()) Control()->SetPosition(position);
  std::int32_t value = 0;
  if (position > 0.0f && SteppedValue(value)) parameter->SetValueText(IntToString(value));
}

// The parameter must be attached, which SetFromControl checks first.
bool control_mapper_bmc_enum::SteppedValue(std::int32_t& out) {
  generic_parameter& parameter = *GetParameter();
  const std::u16string list = parameter.GetListText();
  EnumListCursor it(list);
  it.First();
  if (it.IsDone()) return false;
  const bool found = it.FindValue(CurrentValue(parameter));
  if (mode_ == kStepForward) {
    if (found) it.Next();
    // From the last of the values 0, 1, 2 Next runs off the end and the step gives 0; an unknown
    // value also starts at the first entry.
    if (!found || it.IsDone()) it.First();
    out = it.value();
    return true;
  }
  // Index 0 stands for both the first entry and a value not found, and both go to the last entry.
  const std::int32_t index = found ? it.index() : 0;
  out = index > 0 && it.FindIndex(index - 1) ? it.value() : EnumListLastValue(list);
  return true;
}

std::u16string control_mapper_bmc_enum::GetText() {
  return GetParameter() ? GetParameter()->GetValueText() : std::u16string();
}

void control_mapper_bmc_enum::OnParameterChanged() {
  if (Control() == nullptr || GetParameter() == nullptr) return;
  if (mode_ == kWholeList)
    Control()->SetPosition(GetForControl());
  else if (!item_.empty())
    Control()->SetPosition(GetParameter()->GetValueText() == item_ ? 1.0f : 0.0f);
}

}  // namespace quillon
