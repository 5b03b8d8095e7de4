/*
 * Links a stored number to the faces that show it and to the wired plug that supplies its item
 * list. Writes go through SetIntValue into the patch parameter and end in a notice to the faces;
 * changes made elsewhere come in through the value pin, whose delegate sends the same notice. The
 * writing flag joins the two paths and keeps one write from being announced twice. BuildPanelView
 * binds that pin and then has the face for the current appearance built into a new stack.
 */
#include "panel/controls/list/Ctl_Combo.h"

#include "document/patchlink/PatchFields.h"
#include "document/plugs/IPlug.h"
#include "engine/text/EnumList.h"
#include "engine/text/NumberText.h"
#include "panel/controls/base/ControlParameter.h"
#include "panel/controls/list/ListFaces.h"
#include "panel/groups/CGroup.h"
#include "panel/pins/GuiPinDelegates.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_Combo, CControl, 1)

namespace {
// The face stack: hint from the parent, owned by the parent; one row kept to its width.
constexpr std::uint32_t kStackFlags = vflag::kOwned | vflag::kHintFromParent;
constexpr std::uint32_t kOneRowFlags = vflag::kFillColumn | vflag::kKeepWidth;

// A list counts as filled once the cursor finds a first entry, so text that yields no entry is
// treated like no text at all.
bool HasEntries(const std::u16string& list) {
  EnumListCursor it(list);
  it.First();
  return !it.IsDone();
}
}  // namespace

Ctl_Combo::Ctl_Combo() : Ctl_Combo(nullptr) {}

Ctl_Combo::Ctl_Combo(Module_Info* type) : CControl(type) {
  SetDatatype(kDtEnum);
  valuePin_.AddDelegate(new GuiPinUpdateDelegate_D(
      [this](std::int32_t, std::int32_t, std::int32_t) {
        // SetIntValue sends its own notice after the write, so a pin update that arrives during
        // the write is left out here.
        if (!writing_) NotifyFlag31(true);
      },
      0, 0));
}

Ctl_Combo::~Ctl_Combo() = default;

void Ctl_Combo::SetIntValue(std::int32_t patch, std::int32_t value) {
  writing_ = true;
  // The cast keeps the low 16 bits as a signed number: 40000 is stored as -25536, and GetIntValue
  // returns that same number.
  SetValueField(ValueParameter(), patch, std::int32_t{static_cast<std::int16_t>(value)});
  writing_ = false;
  NotifyFlag31(true);
}

std::int32_t Ctl_Combo::GetIntValue(std::int32_t patch) {
  IGuiHostParameter* parameter = ValueParameter();
  return parameter
             ? static_cast<std::int16_t>(IntFieldOf(*parameter, patch_field::kValue, kVoice, patch))
             : 0;
}

IPlug* Ctl_Combo::ChoiceTarget() {
  IPlug* choice = FindPlugByName(u"Choice");
  if (!choice || choice->GetLines().empty()) return nullptr;
  const ILine* wire = choice->GetLines().front();
  // The wire may run in either direction, so the end that is not "Choice" is the one taken.
  return wire->GetFrom() == choice ? wire->GetTo() : wire->GetFrom();
}

std::u16string Ctl_Combo::GetListText() {
  IPlug* target = ChoiceTarget();
  const std::u16string list = target ? target->GetListText() : std::u16string();
  return HasEntries(list) ? list : kNoItems;
}

std::int32_t Ctl_Combo::Appearance() {
  IPlug* plug = FindPlugByName(u"Appearance");
  return plug ? StringToInt(plug->GetValueText(), 10) : 0;
}

void Ctl_Combo::OnPlugNotification(IPlug* plug, IPlug* data, std::int32_t code) {
  if (code == plug_code::kSetValueFromText) {
    if (plug) SetIntValue(-1, StringToInt(plug->GetValueText(), 10));
    return;
  }
  CUG::OnPlugNotification(plug, data, code);
  // The drop-down list follows a new item list through its bound pin; the other faces are
  // rebuilt.
  if (code == docob_code::kPlugValue && Appearance() != 0)
    if (CDocOb* parent = GetParent())
      parent->NotifyChange(docob_code::kChildPlugsChanged, GetHandle());
}

void Ctl_Combo::ConnectParameters(bool connect) {
  CControl::ConnectParameters(connect);
  // Replays the notice of a changed list once the base class has connected the parameter. Calling
  // the CUG version directly bypasses this class's override, so the parent is not asked to rebuild
  // the faces.
  if (IPlug* target = connect ? ChoiceTarget() : nullptr)
    CUG::OnPlugNotification(FindPlugByName(u"Choice"), target, docob_code::kPlugValue);
}

void Ctl_Combo::BuildPanelView(CVisualOb* panel) {
  BindToField(panel, ValueParameter(), patch_field::kValue, valuePin_);
  auto* stack = new CGroupStack();
  stack->SetSpacing(0, 0);
  stack->SetFlags(kStackFlags, true);
  panel->AddOwnedChild(stack);
  stack->SetFlags(kOneRowFlags, true);
  BuildListFace(*this, Appearance(), *panel, *stack);
}

}  // namespace quillon
