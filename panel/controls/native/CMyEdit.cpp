/*
 * Ties an edit field to one document parameter. The parameter's text reaches the window through
 * PutText, at Show and at each change while a window exists, and typed text returns through
 * Commit. The kind given to the constructor holds until Attach replaces it with the parameter's
 * datatype, and it decides the minimum width.
 */
#include "panel/controls/native/CMyEdit.h"

#include "document/docob/CDocOb.h"
#include "document/features/generic_parameter.h"
#include "engine/module/PinDatatype.h"
#include "panel/skins/SkinInfo.h"

namespace quillon {

namespace {
namespace edit {
constexpr const char16_t* kStyle = u"control_edit";
}  // namespace edit
}  // namespace

CMyEdit::CMyEdit(std::int32_t mode) : kind_(mode) {
  SetFlags(mode == kDtText ? 0x10010 : 0x10004, true);
}

void CMyEdit::Attach(generic_parameter* parameter) {
  SetFlags(vflag::kTooltip, true);
  ParamWatcher::Attach(parameter);
  // Attaching null leaves the kind and the read-only state as they were.
  if (!parameter) return;
  kind_ = parameter->GetDatatype();
  // Attached after Show too: the access is not left to the next Show.
  OnAccessChanged();
}

void CMyEdit::OnParameterChanged() {
  // A change without a window is not lost: Show reads the parameter's current text.
  if (generic_parameter* p = GetParameter(); p && Wnd()) PutText(p->GetValueText());
}

void CMyEdit::OnAccessChanged() {
  if (generic_parameter* p = GetParameter()) SetReadOnly(!p->IsWritable());
}

std::u16string CMyEdit::GetHintText() {
  generic_parameter* p = GetParameter();
  return p ? p->GetHintText() : std::u16string{};
}

void CMyEdit::Show() {
  skins::SkinInfo* skin = GetSkin();
  ShowEdit(skin ? skin->GetFontByName(edit::kStyle) : nullptr, false,
           platform::controls::TextAlign::left);
  OnAccessChanged();
  if (generic_parameter* p = GetParameter()) PutText(p->GetValueText());
}

VisualSize CMyEdit::GetMinimumSize() {
  skins::SkinInfo* skin = GetSkin();
  return EditSize(skin ? skin->GetTextMetrics(edit::kStyle) : POINT{}, kind_ == kDtText ? 6 : 4);
}

VisualSize CMyEdit::CalcSize(std::int32_t, std::int32_t) {
  VisualSize size = GetMinimumSize();
  // Takes the next even width above the minimum: 40 and 41 both become 42.
  if (GetViewType() == kStructureView) size.cx = (size.cx + 2) & ~1;
  StoreCalcSize(size);
  return size;
}

void CMyEdit::Commit(const std::u16string& text) {
  if (generic_parameter* p = GetParameter()) p->SetValueText(text);
}

}  // namespace quillon
