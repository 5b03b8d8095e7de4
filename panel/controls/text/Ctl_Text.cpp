/*
 * Ties a text value in patch memory to an edit box on the panel, with a browse button where the
 * wiring calls for one. Values are read and written by patch number through ValueParameter, while
 * displayText_ is a separate string whose changes alone notify the parent. BuildPanelView chooses
 * the face from the wires it finds at that moment.
 */
#include "panel/controls/text/Ctl_Text.h"

#include "document/iterators/it_plug_destinations.h"
#include "document/patchlink/PatchFields.h"
#include "panel/controls/base/ControlParameter.h"
#include "panel/controls/native/CMyBrowseButton2.h"
#include "panel/controls/native/CMyEdit.h"
#include "panel/groups/CGroup.h"
#include "registry/IPlug.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(Ctl_Text, CControl, 1)

namespace {

constexpr std::int32_t kEditMode = 1;
constexpr std::uint32_t kFaceFlags = vflag::kOwned | vflag::kFillColumn | vflag::kKeepWidth;
constexpr std::int32_t kBrowseNameField = patch_field::kValue;
constexpr std::int32_t kBrowseExtensionField = patch_field::kFileExtension;

}  // namespace

Ctl_Text::Ctl_Text() : Ctl_Text(nullptr) {}

Ctl_Text::Ctl_Text(Module_Info* type) : CControl(type) { SetDatatype(kDtText); }

void Ctl_Text::SetFromText(std::int32_t patch, const std::u16string& text) {
  SetValueField(ValueParameter(), patch, text);
  NotifyFlag31(true);
}

std::u16string Ctl_Text::ValueToText(std::int32_t patch) {
  return TextOfValue(ValueParameter(), patch);
}

void Ctl_Text::SetDisplayText(const std::u16string& text) {
  if (text == displayText_) return;
  displayText_ = text;
  NotifyParentAndRefresh();
}

std::u16string Ctl_Text::GetListText() {
  if (!IsProgramName()) return {};
  // Three patches holding A, B and C give "=0,A,B,C"; with no patches the list is just "=0".
  std::u16string list = u"=0";
  for (std::int32_t patch = 0, count = PatchCount(); patch < count; ++patch)
    list += u',' + ValueToText(patch);
  return list;
}

std::int32_t Ctl_Text::GetEnumLastValue() {
  // Agrees with the list from GetListText: three patches give 2.
  return IsProgramName() ? PatchCount() - 1 : CControl::GetEnumLastValue();
}

bool Ctl_Text::TextOutIsFileName() {
  // A missing plug or an unwired one answers false, which leads to the plain edit box.
  IPlug* out = FindPlugByName(u"Text Out");
  if (!out) return false;
  it_plug_destinations it(out);
  it.First();
  return !it.IsDone() && it.Current()->IsFilename();
}

void Ctl_Text::BuildPanelView(CVisualOb* panel) {
  auto* edit = new CMyEdit(kEditMode);
  edit->SetFlags(kFaceFlags, true);
  panel->SetFlags(vflag::kKeepWidth, true);
  edit->Attach(&Parameter());
  // The edit box gets one owner: the panel here, or else the group below, in which case only the
  // group is handed to the panel.
  if (!TextOutIsFileName()) return panel->AddOwnedChild(edit);

  auto* group = new CGroup;
  group->SetSpacing(0, 0);
  group->AddMember(edit, 0, 0);
  auto* browse = new CMyBrowseButton2;
  browse->SetFlags(vflag::kOwned, true);
  group->AddMember(browse, 0, 1);
  group->SetFlags(kFaceFlags, true);
  IGuiHostParameter* parameter = ValueParameter();
  // Both bindings use the parameter behind the value pin but different patch fields: the button's
  // file name is the value itself, and its extension has a field of its own.
  BindToField(panel, parameter, kBrowseNameField, browse->fileName);
  BindToField(panel, parameter, kBrowseExtensionField, browse->fileExtension);
  panel->AddOwnedChild(group);
}

}  // namespace quillon
