/*
 * A native push button that acts as a momentary switch. The mouse and space bar handlers turn a
 * press into Write(1) and a release into Write(0), and Write passes the value to the parameter and
 * to the position feature.
 */
#include "panel/controls/native/CMyButton.h"

#include "document/features/generic_parameter.h"
#include "engine/module/PinDatatype.h"
#include "panel/skins/SkinInfo.h"
#include "platform/gui/controls/ControlCore.h"

namespace quillon {

namespace {
constexpr const char16_t* kStyle = u"control_edit";
constexpr std::uint32_t kFlags = 0x96004;
constexpr VisualSize kEmptySize{20, 15};
constexpr VisualSize kPadding{8, 4};
}  // namespace

CMyButton::CMyButton(std::u16string label) : CNativeControl(button_), label_(std::move(label)) {
  SetFlags(kFlags, true);
}

bool CMyButton::DescribeFeature(std::int32_t index, FeatureDescription& out) {
  if (index != 0) return false;
  out.Set(u"Position", nullptr, kDtFloat, u"", 0, 0);  // a control: its creator attaches it
  return true;
}

void CMyButton::Show() {
  CreateControlWindow();
  button_.SetCaption(label_);
  if (skins::SkinInfo* skin = GetSkin()) button_.SetFont(skin->GetFontByName(kStyle));
  CWndOb::Show();
}

VisualSize CMyButton::GetMinimumSize() {
  skins::SkinInfo* skin = GetSkin();
  const std::shared_ptr<platform::Font> font = skin ? skin->GetFontByName(kStyle) : nullptr;
  // Without a label or a font there is nothing to measure, so a fixed size is used. Otherwise the
  // padding is added to the text: 40 x 12 becomes 48 x 16.
  if (label_.empty() || !font) return kEmptySize;
  const POINT extent = font->TextExtent(label_);
  return {extent.x + kPadding.cx, extent.y + kPadding.cy};
}

VisualSize CMyButton::CalcSize(std::int32_t, std::int32_t) {
  StoreCalcSize(GetMinimumSize());
  return GetCalcSize();
}

void CMyButton::Write(float value) {
  // The parameter is optional; without one the button still drives `position`.
  if (generic_parameter* p = GetParameter()) p->SetNormalized(value);
  position.SetValue(value);
}

void CMyButton::MsgLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  Write(1.0f);
  CNativeControl::MsgLButtonDown(flags, x, y);
}

void CMyButton::MsgLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  CNativeControl::MsgLButtonUp(flags, x, y);
  // For the mouse, 1 is written before the base handles the press and 0 after it handles the
  // release, so the value stays 1 throughout both calls.
  Write(0.0f);
}

void CMyButton::MsgKeyDown(std::uint32_t key) {
  if (key == platform::vk::kSpace) Write(1.0f);
  CNativeControl::MsgKeyDown(key);
}

void CMyButton::MsgKeyUp(std::uint32_t key) {
  // Unlike the mouse release, the 0 goes out before the base sees the key. Other keys write
  // nothing.
  if (key == platform::vk::kSpace) Write(0.0f);
  CNativeControl::MsgKeyUp(key);
}

void CMyButton::MsgChar(std::uint32_t character) {
  OnCharTab(character);
  CNativeControl::MsgChar(character);
}

void CMyButton::MsgSetFocus() {
  CNativeControl::MsgSetFocus();
  // Tells the parent that this child is now the active one; the last argument is false, as focus
  // need not come from a press.
  if (CVisualOb* parent = GetParent()) parent->OnChildActivated(this, true, false);
}

}  // namespace quillon
