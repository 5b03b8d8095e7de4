/*
 * Passes the host's sizes into the panel tree: the root gets the view's own rectangle, and the
 * root's minimum size stands for the view's.
 */
#include "panel/views/CQuillonViewVST.h"

#include "panel/visual/PanelState.h"

namespace quillon {

CQuillonViewVST::CQuillonViewVST() : CQuillonViewBase(kPanelView) {
  SetFlags(vflag::kNoScrollWindow, true);
}

// Hides while the tree still exists; the base destructor then clears the pins and deletes the
// children.
CQuillonViewVST::~CQuillonViewVST() { Hide(); }

void CQuillonViewVST::Show() {
  CreateWnd(host_);
  // The root is measured, then placed, before the base shows the tree.
  if (CVisualOb* root = Root()) {
    const RECT r = GetRect();
    root->CalcSize(r.right - r.left, r.bottom - r.top);
    root->SetRect(r);
  }
  CQuillonViewBase::Show();
}

void CQuillonViewVST::SetRect(const RECT& rect) {
  // The view first: the panel's layout bounds what it places by the view's size.
  CQuillonViewBase::SetRect(rect);
  if (CVisualOb* root = Root()) root->SetRect(rect);
}

VisualSize CQuillonViewVST::GetMinimumSize() {
  CVisualOb* root = Root();
  return root ? root->GetMinimumSize() : CQuillonViewBase::GetMinimumSize();
}

void CQuillonViewVST::WmChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) {
  CVisualOb* owner = Panel().focusOwner;
  if (owner && owner != this) owner->OnChar(character, repeat, flags);
}

}  // namespace quillon
