/*
 * Implements two edit fields whose text, style and line mode come from attached features. A
 * changed text goes into the window through OnControlValueChanged, or through Show if there was no
 * window at the time. Typed text goes back through Commit, or through the function from
 * LateCommit, which does not depend on the edit still existing. The two classes differ in how they
 * find their style: by category number in CMyEdit2, by name in CMyEdit3.
 */
#include "panel/controls/native/CMyEdit2.h"

#include "engine/module/PinDatatype.h"
#include "panel/controls/native/SampleSize.h"
#include "panel/skins/SkinInfo.h"
#include "panel/skins/TextStyle.h"
#include "panel/window/ClampSize.h"

namespace quillon {

using platform::controls::TextAlign;

namespace {
namespace edit2 {
constexpr std::uint32_t kFlags = 0x10010;
constexpr std::int32_t kCharacters = 6;
constexpr VisualSize kMinimum{4, 4};

std::u16string CategoryName(std::int16_t number) { return skins::StyleCategoryName(number); }

// A writer of its own on the text's feature: it outlives the edit, and writes to nothing once
// the feature went.
std::function<void(const std::u16string&)> WriterOn(
    const control_addin<std::u16string, MetaData_none>& text) {
  // A std::function has to be copyable, so the writer is held by shared_ptr: copies of the
  // function share it, and it goes with the last of them.
  auto writer = std::make_shared<control_std<std::u16string, MetaData_none>>();
  // The feature is looked up when the writer is made; attaching the edit to something else later
  // does not redirect it.
  writer->Attach(text.Feature());
  return [writer](const std::u16string& value) { writer->SetValue(value); };
}

}  // namespace edit2
}  // namespace

CMyEdit2::CMyEdit2() {
  SetFlags(edit2::kFlags, true);
  SetActivateOrder(Activate::beforeDefault);
}

// Indices 0 and 1 are described and any other returns false. The multiLine switch has no entry
// here.
bool CMyEdit2::DescribeFeature(std::int32_t index, FeatureDescription& out) {
  // Controls, not features: the creator attaches them (text.Attach) to what they edit.
  switch (index) {
    case 0:
      out.Set(u"Text", nullptr, kDtText, u"", 1, 0);
      return true;
    case 1:
      out.Set(u"Style", nullptr, kDtEnum, skins::kStyleCategoryList, 0, 0);
      return true;
    default:
      return false;
  }
}

void CMyEdit2::OnControlValueChanged(generic_control* control) {
  // Only the text is followed live. A new style or line mode is read at the next Show.
  if (control == &text && Wnd()) PutText(text.GetValue());
}

void CMyEdit2::Show() {
  skins::SkinInfo* skin = GetSkin();
  ShowEdit(skin ? skin->GetFontByName(edit2::CategoryName(style.GetValue())) : nullptr,
           multiLine.GetValue(), TextAlign::left);
  // Must follow ShowEdit: changes that came while there was no window were skipped above, and this
  // brings them in.
  PutText(text.GetValue());
}

VisualSize CMyEdit2::GetMinimumSize() {
  skins::SkinInfo* skin = GetSkin();
  return EditSize(skin ? skin->GetTextMetrics(edit2::CategoryName(style.GetValue())) : POINT{},
                  edit2::kCharacters);
}

CMyEdit3::CMyEdit3() { SetFlags(edit2::kFlags, true); }

void CMyEdit3::OnControlValueChanged(generic_control* control) {
  if (control == &text && Wnd()) PutText(text.GetValue());
}

void CMyEdit3::Show() {
  skins::SkinInfo* skin = GetSkin();
  const std::u16string& name = styleName.GetValue();
  TextAlign align = TextAlign::left;
  if (skin) {
    const std::int32_t flags = skin->FindStyle(name).flags;
    // Centred is tested first, so a style with both flags set is centred. With neither flag, or
    // without a skin, the text stays at the left.
    align = (flags & skins::kStyleCentred) ? TextAlign::centre
            : (flags & skins::kStyleRight) ? TextAlign::right
                                           : TextAlign::left;
  }
  ShowEdit(skin ? skin->GetFontByName(name) : nullptr, multiLine.GetValue(), align);
  if (platform::Window* window = Wnd()) window->Raise();
  PutText(text.GetValue());
}

VisualSize CMyEdit3::GetMinimumSize() {
  skins::SkinInfo* skin = GetSkin();
  return EditSize(skin ? skin->GetTextMetrics(styleName.GetValue()) : POINT{}, edit2::kCharacters);
}

VisualSize CMyEdit3::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  // The calculated size rests on the sample number plus 2 edges, not on the six characters that
  // GetMinimumSize uses, so the two can differ.
  const VisualSize size = ClampSize(SampleTextSize(GetSkin(), styleName.GetValue(), 2),
                                    {maxWidth, maxHeight}, edit2::kMinimum);
  StoreCalcSize(size);
  return size;
}

std::function<void(const std::u16string&)> CMyEdit2::LateCommit() { return edit2::WriterOn(text); }

std::function<void(const std::u16string&)> CMyEdit3::LateCommit() { return edit2::WriterOn(text); }

}  // namespace quillon
