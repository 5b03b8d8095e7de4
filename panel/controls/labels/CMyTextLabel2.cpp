/*
 * Draws a text field from features bound by its owner and opens an editor on those same features,
 * so no text is copied between the two. A click runs from capture on the press to BeginEdit on the
 * release, while Enter reaches BeginEdit directly. IsEditable, read from the mode, gates both
 * paths and the focus. The size comes from a fixed sample and the style, not from the text shown.
 */
#include "panel/controls/labels/CMyTextLabel2.h"

#include <algorithm>

#include "document/docob/CDocOb.h"
#include "engine/module/PinDatatype.h"
#include "panel/controls/native/CMyEdit2.h"
#include "panel/skins/SkinInfo.h"
#include "panel/skins/TextStyleScope.h"
#include "platform/gfx/DrawText.h"
#include "platform/gui/VirtualKeys.h"

namespace quillon {

namespace {

constexpr char16_t kSizingText[] = u"8888.8";
// The order matters: Read-Only is entry 1, the value kModeReadOnly is compared with.
constexpr char16_t kModeList[] = u"Normal,Read-Only";

}  // namespace

CMyTextLabel2::CMyTextLabel2() { SetFlags(kInitialFlags, true); }

bool CMyTextLabel2::DescribeFeature(std::int32_t index, FeatureDescription& out) {
  switch (index) {
    case 0:
      out.Set(u"Text", text.GetFeature(), kDtText, u"", 1, 0);
      return true;
    case 1:
      out.Set(u"Style", style.GetFeature(), kDtEnum, skins::kStyleCategoryList, 0, 0);
      return true;
    case 2:
      out.Set(u"Mode", mode.GetFeature(), kDtEnum, kModeList, 0, 0);
      return true;
    case 3:
      out.Set(u"Multiline", multiline.GetFeature(), kDtBool, u"", 0, 0);
      return true;
    default:
      return false;
  }
}

void CMyTextLabel2::OnControlValueChanged(generic_control* control) {
  // The mode is left out because PaintSelf does not read it.
  if (control == &text || control == &style || control == &multiline) Invalidate(false);
}

VisualSize CMyTextLabel2::GetMinimumSize() {
  platform::POINT extent{};
  if (skins::SkinInfo* skin = GetSkin())
    if (auto font = skin->GetFontByName(skins::StyleCategoryName(style.GetValue())))
      extent = font->TextExtent(kSizingText);
  if (GetViewType() == kPanelView) {
    extent.x += kPanelExtra;
    extent.y += kPanelExtra;
  }
  return {extent.x, extent.y};
}

VisualSize CMyTextLabel2::CalcSize(std::int32_t maxWidth, std::int32_t) {
  VisualSize size = GetMinimumSize();
  if (TestFlags(vflag::kKeepWidth | vflag::kKeepHeight)) {
    // The lower limit is applied last, so it wins over the offered width. A 40 x 14 sample on the
    // panel becomes 46 x 20; offered 30 it gives 30 x 20, and offered 4 it gives 10 x 20. The
    // offered height is not used.
    size.cx = std::max(std::min(size.cx, maxWidth), kSmallestSide);
    size.cy = std::max(size.cy, kSmallestSide);
  }
  StoreCalcSize(size);
  return size;
}

void CMyTextLabel2::PaintSelf(platform::DC& dc) {
  skins::SkinInfo* skin = GetSkin();
  static const skins::TextStyle kWithoutSkin = skins::MakeTextStyle(u"", 0);
  const skins::TextStyle& look = skin ? skin->StyleByCategory(style.GetValue()) : kWithoutSkin;
  skins::TextStyleScope scope;
  scope.BeginByCategory(skin, dc, style.GetValue(), -1);
  RECT box = GetClientRect();
  // A 100 x 30 label gives a box from (3, 3) to (97, 27). The style's background fills only this
  // box, so the margin is left unpainted here.
  box = {box.left + kMargin, box.top + kMargin, box.right - kMargin, box.bottom - kMargin};
  if (look.background != skins::kNoBackground)
    dc.FillRect(box, platform::ToSurfaceColour(static_cast<std::uint32_t>(look.background)));
  std::uint32_t format = platform::kDrawWordBreak;
  if (look.flags & skins::kStyleCentred)
    format |= platform::kDrawCentre;
  else if (look.flags & skins::kStyleRight)
    format |= platform::kDrawRight;
  if (!multiline.GetValue()) format |= platform::kDrawSingleLine;
  platform::DrawTextIn(dc, box, text.GetValue(), format);
  scope.Restore(dc);
}

bool CMyTextLabel2::IsEditable() { return mode.GetValue() != kModeReadOnly; }

void CMyTextLabel2::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  // Capture marks a press that may open the editor: in read-only mode none is taken, and
  // HandleLButtonUp then returns without doing anything.
  if (IsEditable()) SetCapture();
  CPaintObject::HandleLButtonDown(flags, x, y);
}

void CMyTextLabel2::HandleLButtonUp(std::uint32_t, std::int32_t, std::int32_t) {
  if (CaptureOwner() != this) return;
  ReleaseCapture();
  BeginEdit();
}

void CMyTextLabel2::HandleChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) {
  // In read-only mode Enter is not consumed and goes on to the base class like any other
  // character.
  if (character == platform::vk::kReturn && IsEditable()) {
    BeginEdit();
    return;
  }
  CPaintObject::HandleChar(character, repeat, flags);
}

void CMyTextLabel2::BeginEdit() {
  if (editor_ || !IsEditable()) return;
  auto* edit = new CMyEdit2();
  const RECT r = GetRect();
  // The editor is a child of the label, so its rectangle starts at 0, 0 and takes only the label's
  // width and height: a label from (20, 10) to (120, 40) gives 100 x 30.
  edit->SetRect({0, 0, r.right - r.left, r.bottom - r.top});
  edit->SetDeleteOnKillFocus(true);
  // The editor shows and writes the label's own values.
  edit->text.Attach(text.GetFeature());
  edit->style.Attach(style.GetFeature());
  edit->multiLine.Attach(multiline.GetFeature());
  AddOwnedChild(edit);
  edit->Show();
  OnChildActivated(edit, true, false);
}

}  // namespace quillon
