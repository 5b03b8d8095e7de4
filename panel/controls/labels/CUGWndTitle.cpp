/*
 * Turns a module's notices into stored caption colours and style bits, which sizing and painting
 * then read back. OnNotify deals with the selection, disabled and option notices itself and
 * returns, while other codes go on to the text label's handler. Show takes the colours again, so a
 * title has them before a first selection notice arrives. The module pointer is dropped when the
 * module reports its destruction, and the colour step tests it before use.
 */
#include "panel/controls/labels/CUGWndTitle.h"

#include "document/modules/CUG.h"
#include "panel/controls/labels/LibraryIcons.h"
#include "platform/gui/SystemLook.h"

namespace quillon {

namespace {
using platform::GetSysColour;
using platform::SysColour;

bool FirstByte(std::int32_t data) { return (data & 0xFF) != 0; }
}  // namespace

CUGWndTitle::CUGWndTitle(CUG* module) : CMyTextLabel(u"", {}, false), module_(module) {
  SetFlags(kInitialFlags, true);
}

void CUGWndTitle::TakeCaptionColours() {
  if (GetViewType() != kStructureView || !module_) return;
  if (module_->IsSelected())
    StoreColours(GetSysColour(SysColour::captionText), GetSysColour(SysColour::activeCaption));
  else
    StoreColours(GetSysColour(SysColour::inactiveCaptionText),
                 GetSysColour(SysColour::inactiveCaption));
}

void CUGWndTitle::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  switch (code) {
    case docob_code::kSelection:
      TakeCaptionColours();
      return;
    case kDisabledChanged:
      SetStyleBit(kDisabledBit, FirstByte(data));
      return;
    case docob_code::kOptionByte:
      SetStyleBit(kOptionBit, FirstByte(data));
      return;
    case Notifier::kDestroyed:
      // Both sides are compared as Notifier pointers, and the notice still goes on to the label
      // afterwards.
      if (source == static_cast<Notifier*>(module_)) module_ = nullptr;
      break;
    default:
      break;
  }
  CMyTextLabel::OnNotify(source, code, data);
}

void CUGWndTitle::Show() {
  CMyTextLabel::Show();
  TakeCaptionColours();
}

VisualSize CUGWndTitle::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  VisualSize size = CMyTextLabel::CalcSize(maxWidth, maxHeight);
  if (size.cx < kMinimumWidth) size.cx = kMinimumWidth;
  // Added after the minimum, so a disabled title narrower than 6 pixels ends at 6 plus the icon's
  // width.
  if (TestStyle(kDisabledBit)) size.cx += platform::kSmallIconWidth;
  StoreCalcSize(size);
  return size;
}

void CUGWndTitle::PaintSelf(platform::DC& dc) {
  CMyTextLabel::PaintSelf(dc);
  // The disabled icon wins when both bits are set.
  const std::int32_t icon =
      TestStyle(kDisabledBit) ? kDisabledIcon : (TestStyle(kOptionBit) ? kOptionIcon : 0);
  if (icon == 0) return;
  const RECT client = GetClientRect();
  DrawLibraryIcon(dc, icon, client.right - client.left - platform::kSmallIconWidth, 0);
}

}  // namespace quillon
