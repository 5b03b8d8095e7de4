/*
 * Ties a bordered frame to a module that keeps the frame's position: once the frame has a parent,
 * GetRect and SetRect go to the module for the current view type, and the module's rect notice
 * moves the frame. Without a module or a parent, the rect is the border's own.
 */
#include "panel/frames/Ctl_Wnd.h"

#include "document/modules/CUG.h"
#include "panel/frames/FrameColours.h"
#include "platform/gfx/DC.h"

namespace quillon {

Ctl_Wnd::Ctl_Wnd(CUG* module, const RECT& rect) : CBorder(module), module_(module) {
  SetFlags(kInitialFlags, true);
  CBorder::SetRect(rect);
  if (!module_) return;
  module_->Attach(this);
  SetFlags(vflag::kSelected, module_->IsSelected());
}

void Ctl_Wnd::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  if (code == docob_code::kTitle) return;
  if (code == docob_code::kRect && module_ && source == static_cast<Notifier*>(module_)) {
    // The base version is called because the override would write the rect straight back to the
    // module.
    if (data == GetViewType()) CBorder::SetRect(module_->GetRect(data));
    return;
  }
  if (code == Notifier::kDestroyed && source == static_cast<Notifier*>(module_))
    module_ = nullptr;  // the base may delete this frame next
  CBorder::OnNotify(source, code, data);
}

platform::RECT Ctl_Wnd::GetRect() {
  // Outside a view there is no view type to ask the module for.
  return module_ && GetParent() ? module_->GetRect(GetViewType()) : CBorder::GetRect();
}

void Ctl_Wnd::SetRect(const RECT& rect) {
  if (module_ && GetParent()) module_->SetRect(GetViewType(), rect);
  CBorder::SetRect(rect);
}

void Ctl_Wnd::PaintSelf(platform::DC& dc) {
  // The fill covers the whole client rect, so it has to come before the bevel.
  dc.FillRect(GetClientRect(), frame_colour::kButtonFace);
  PaintBevel(dc);
}

void Ctl_Wnd::HandleLButtonDblClk(std::uint32_t, std::int32_t, std::int32_t) {
  if (module_) module_->Open();
}

}  // namespace quillon
