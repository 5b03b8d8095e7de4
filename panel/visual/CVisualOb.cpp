/*
 * Gives every visual object its default behaviour. Questions and requests, such as the skin, the
 * host window or a context menu, climb the parent links until an object answers, while showing,
 * hiding, painting and hit testing go down through the child iterator. Focus, capture, key grab
 * and the time of the last press sit in the shared PanelState, so a dying object has to take
 * itself out of it. In a drag, the capture owner passes each mouse move to its parent, which moves
 * the selected children.
 */
#include "panel/visual/CVisualOb.h"

#include <algorithm>
#include <vector>

#include "document/docob/CDocOb.h"
#include "document/modules/CUG.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/skins/SkinManager.h"
#include "panel/visual/PanelState.h"
#include "panel/visual/PixelMath.h"
#include "panel/window/CWndOb.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/InputState.h"
#include "platform/gui/VirtualKeys.h"

namespace quillon {

using platform::OffsetRect;
using platform::PtInRect;

namespace {
namespace visual_ob {
// Context-menu commands that GUI objects answer themselves, never their model.
constexpr std::int32_t kOwnCommandsFirst = 35300;
constexpr std::int32_t kOwnCommandsLast = 38300;
constexpr std::int32_t kKeepInside = 8;
}  // namespace visual_ob
}  // namespace

CVisualOb::CVisualOb(CDocOb* model) : model_(model) {}

CVisualOb::~CVisualOb() {
  if (model_) model_->Detach(this);
  PanelState& panel = Panel();
  if (panel.focusOwner == this) panel.focusOwner = nullptr;
  if (panel.keyGrab == this) panel.keyGrab = nullptr;
  // Dying with the capture: the window would otherwise keep the mouse for nobody.
  if (panel.captureOwner == this) ReleaseCapture();
  // Left set, a menu command would reach a dead object.
  if (panel.contextMenuTarget == this) panel.contextMenuTarget = nullptr;
  ForgetInOtherPanels(this);
  ContextMenuBuilder::ForgetVisual(this);
}

// The copy holds bare pointers: f may delete the child it is handed, but not one whose turn is
// still to come.
template <class F>
void CVisualOb::ForEachChild(F&& f) {
  // Over a copy: handlers may reorder or remove children.
  std::vector<CVisualOb*> children;
  auto it = CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) children.push_back(it->Current());
  for (CVisualOb* child : children) f(child);
}

void CVisualOb::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  switch (code) {
    case Notifier::kDestroyed:
      // Whatever source dies is detached, but only the death of the model takes this object with
      // it.
      source->Detach(this);
      if (model_ && source == static_cast<Notifier*>(model_)) {
        model_ = nullptr;  // going away: the destructor must not detach from it
        if (parent_) parent_->DeleteChild(this);
      }
      return;
    case docob_code::kSelection:
      SetSelected(data != 0);
      return;
    // The moves reorder the list, so they need ForEachChild's copy. Two children A, B of one layer
    // that show the same model change places on the way to the front: A moves first, then B goes
    // ahead of it.
    case visual_code::kBringToFront:
    case visual_code::kSendToBack:
      ForEachChild([&](CVisualOb* child) {
        if (!child->TestFlags(vflag::kVisible) || !child->GetModel() ||
            child->ModelHandle() != data)
          return;
        code == visual_code::kBringToFront ? child->BringToFront() : child->SendToBack();
      });
      return;
    default:
      return;
  }
}

platform::POINT CVisualOb::GetScrollOffset() { return {}; }

std::u16string CVisualOb::GetHintText() {
  return TestFlags(vflag::kHintFromParent) && parent_ ? parent_->GetHintText() : std::u16string{};
}

skins::SkinInfo* CVisualOb::GetSkin() {
  return parent_ ? parent_->GetSkin() : skins::SkinManager::Instance().FindSkin(u"default");
}

std::unique_ptr<it_visual_ob> CVisualOb::CreateChildIterator() {
  return std::make_unique<it_visual_ob_list_empty>();
}

platform::Window* CVisualOb::GetHostWindow() {
  return parent_ ? parent_->GetHostWindow() : nullptr;
}

void CVisualOb::OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  CVisualOb* grab = Panel().keyGrab;
  // The test against this stops a grab owner that uses this default from calling itself without
  // end.
  if (grab && grab != this) grab->OnKeyDown(key, repeat, flags);
}

void CVisualOb::OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  CVisualOb* grab = Panel().keyGrab;
  if (grab && grab != this) grab->OnKeyUp(key, repeat, flags);
}

// Each level turns its content coordinates into its parent's by adding its corner and taking off
// its scroll: content x 5 with left 30 and scroll 10 is 25 to the parent. Without a parent the
// point comes back unchanged.
platform::POINT CVisualOb::MapToScreen(std::int32_t x, std::int32_t y) {
  const POINT scroll = GetScrollOffset();
  const POINT p{x + rect_.left - scroll.x, y + rect_.top - scroll.y};
  return parent_ ? parent_->MapToScreen(p.x, p.y) : POINT{x, y};
}

void CVisualOb::SetCapture() {
  // The ancestors go first, since each default call names itself the owner; the object that was
  // asked writes last and keeps the capture.
  if (parent_) parent_->SetCapture();
  Panel().captureOwner = this;
}

void CVisualOb::OnKillFocus() { Panel().focusOwner = nullptr; }

void CVisualOb::ConstrainChild(CVisualOb* child) {
  const RECT c = GetClientRect();
  const RECT r = child->GetRect();
  // Pushes the child back until at least 8 units of it lie inside. In a client area from 0 to 100,
  // a child at left 97 gives 97 - 100 + 8 = 5, so it moves by -5 to 92. A child already far enough
  // in gives 0 and stays.
  const std::int32_t dx = std::max(0, c.left - r.right + visual_ob::kKeepInside) -
                          std::max(0, r.left - c.right + visual_ob::kKeepInside);
  const std::int32_t dy = std::max(0, c.top - r.bottom + visual_ob::kKeepInside) -
                          std::max(0, r.top - c.bottom + visual_ob::kKeepInside);
  if (dx != 0 || dy != 0) child->MoveBy(dx, dy);
}

CVisualOb* CVisualOb::FindObjectAt(std::int32_t x, std::int32_t y, bool* hit) {
  const POINT scroll = GetScrollOffset();
  const POINT p{x + scroll.x, y + scroll.y};
  auto it = CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    CVisualOb* child = it->Current();
    // A hidden object neither paints nor takes clicks.
    if (!child->TestFlags(vflag::kVisible)) continue;
    const RECT r = child->GetRect();
    if (!PtInRect(r, p)) continue;
    // A child under the point may still find nothing; the search then goes on with the siblings
    // behind it and ends with this object.
    if (CVisualOb* found = child->FindObjectAt(p.x - r.left, p.y - r.top, hit)) return found;
  }
  // HitTest gets the point without the scroll offset, because it tests the client area and not the
  // content. With kNoHitTest the object itself is never the answer, though its children can be.
  if (!HitTest({x, y}) || TestFlags(vflag::kNoHitTest)) return nullptr;
  if (hit) *hit = true;
  return this;
}

std::int32_t CVisualOb::GetViewType() { return parent_ ? parent_->GetViewType() : 0; }

void CVisualOb::MoveOnGrid(std::int32_t dx, std::int32_t dy) {
  // The grid comes from the parent, and the lower bound of 1 keeps a zero or negative step out of
  // FloorTo. Horizontally the centre is put on the grid, vertically the top edge. On a grid of 8,
  // a centre at 20 dragged by 5 aims at 25, lands on 24 and moves the object by 4.
  const std::int32_t g = std::max(parent_ ? parent_->GetGridSize() : 1, 1);
  const std::int32_t centre = (rect_.left + rect_.right) / 2;
  const std::int32_t mx = FloorTo(centre + dx, g) - centre;
  const std::int32_t my = FloorTo(rect_.top + dy, g) - rect_.top;
  if (mx != 0 || my != 0) MoveBy(mx, my);
}

void CVisualOb::DropSelectionAt(std::int32_t x, std::int32_t y) {
  ConstrainSelection();
  auto it = CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    CVisualOb* child = it->Current();
    const RECT r = child->GetRect();
    // Selected children are the ones being dropped, so they are passed over and the first other
    // child that is hit gets the drop. The walk ends there, as the handler may change the list.
    if (!child->IsSelected() && child->HitTest({x - r.left, y - r.top})) {
      child->AcceptDropped(this);
      return;
    }
  }
}

void CVisualOb::OnChildActivated(CVisualOb* child, bool takeFocus, bool byMouse) {
  // The first object on the way up that can take the focus gets it, and the cleared flag tells the
  // ancestors that it is settled. If nobody took it, the root takes it without being asked whether
  // it can.
  if (takeFocus && child->CanTakeFocus()) {
    child->SetFocus();
    takeFocus = false;
  }
  if (parent_)
    parent_->OnChildActivated(this, takeFocus, byMouse);
  else if (takeFocus)
    SetFocus();
}

void CVisualOb::OnChildReleased(CVisualOb* child) {
  if (parent_) parent_->OnChildReleased(this);
}

void CVisualOb::OnDescendantFocused() {
  if (parent_) parent_->OnDescendantFocused();
}

void CVisualOb::OnDescendantChanged() {
  if (parent_) parent_->OnDescendantChanged();
}

void CVisualOb::OnLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  PanelState& panel = Panel();
  const std::uint32_t now = platform::TickMs();
  // Unsigned, wrapping, as the clock itself.
  if (now < static_cast<std::uint32_t>(panel.lastPressMs + kDoubleClickMs)) {
    // lastPressMs stays as it is here, so the window runs from the first press: after presses at
    // 1000 and 1150, one at 1250 counts as a new single press.
    OnLButtonDblClk(flags, x, y);
    return;
  }
  panel.lastPressMs = now;
  if (parent_) parent_->OnChildActivated(this, true, true);
}

void CVisualOb::OnLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (Panel().captureOwner == this) ReleaseCapture();
  if (parent_) parent_->OnChildReleased(this);
}

void CVisualOb::OnMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (Panel().captureOwner != this) return;
  const POINT origin = Panel().mousePoint;
  const std::int32_t dx = x - origin.x, dy = y - origin.y;
  if (dx == 0 && dy == 0) return;
  if (CWndOb* window = OwningWindowObject()) window->AutoScrollStep({x, y});
  // Goes to the parent because the selection is spread over siblings: dragging one member takes
  // the other selected, movable ones along.
  if (parent_) parent_->DragSelection(dx, dy);
}

void CVisualOb::BringToFront() {
  if (parent_) parent_->MoveChildToFront(this);
  RaiseWindows();
}

void CVisualOb::SendToBack() {
  if (parent_) parent_->MoveChildToBack(this);
  LowerWindows();
}

void CVisualOb::RaiseWindows() {
  ForEachChild([](CVisualOb* child) { child->RaiseWindows(); });
}

void CVisualOb::LowerWindows() {
  ForEachChild([](CVisualOb* child) { child->LowerWindows(); });
}

void CVisualOb::SetFocus() {
  PanelState& panel = Panel();
  if (panel.focusOwner == this) return;
  // Must come before the assignment below: the default OnKillFocus clears focusOwner and would
  // wipe out the new owner.
  if (CVisualOb* old = panel.focusOwner) old->OnKillFocus();
  panel.focusOwner = this;
  if (parent_) parent_->OnDescendantFocused();
}

void CVisualOb::SetSelected(bool on) {
  if (on == IsSelected()) return;
  SetFlags(vflag::kSelected, on);
  // The flag is already set, so a kSelection notice coming back with the same state ends at the
  // check above.
  if (model_) model_->SetSelected(on, false);
}

void CVisualOb::BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) {
  if (parent_) parent_->BuildContextMenu(builder, x, y);
}

void CVisualOb::OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) {
  // Both ends of the range count as own commands, which skip the model and climb. Any other id
  // goes to the model if it is a CUG; a null model fails the cast, so an unbound object passes the
  // command up too.
  if (id < visual_ob::kOwnCommandsFirst || id > visual_ob::kOwnCommandsLast) {
    if (auto* module = dynamic_cast<CUG*>(model_)) {
      module->OnMenuCommand(GetViewType(), id, -1, -1);
      return;
    }
  }
  if (!parent_) return;
  const POINT scroll = GetScrollOffset();
  parent_->OnContextCommand(id, x + rect_.left - scroll.x, y + rect_.top - scroll.y);
}

void CVisualOb::OffsetWindows(std::int32_t dx, std::int32_t dy) {
  ForEachChild([&](CVisualOb* child) { child->OffsetWindows(dx, dy); });
}

void CVisualOb::Hide() {
  if (!TestFlags(vflag::kVisible)) return;
  // Children are hidden before their parent, and shown after it. Show calls every child that is
  // not visible, so a child hidden on its own earlier reappears with its parent.
  ForEachChild([](CVisualOb* child) { child->Hide(); });
  SetFlags(vflag::kVisible, false);
}

void CVisualOb::Show() {
  SetFlags(vflag::kVisible, true);
  ForEachChild([](CVisualOb* child) {
    if (!child->TestFlags(vflag::kVisible)) child->Show();
  });
}

void CVisualOb::SetRect(const RECT& rect) {
  if (rect == rect_) return;
  rect_ = rect;
  if (parent_) parent_->OnChildRectChanged(this);
}

bool CVisualOb::HitTest(POINT point) { return PtInRect(GetClientRect(), point); }

VisualSize CVisualOb::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  auto it = CreateChildIterator();
  // Lets each child work out its own size; the results are not added up, and the base asks for 0
  // by 0.
  for (it->Last(); !it->IsDone(); it->Prev()) it->Current()->CalcSize(maxWidth, maxHeight);
  naturalSize_ = {};
  return naturalSize_;
}

void CVisualOb::AddChild(CVisualOb* child) {
  const std::int32_t layer = child->GetLayer();
  auto it = CreateChildIterator();
  // Children stay in descending layer order, so a child no higher than the last one goes last
  // at once: a group of thousands of members is filled in linear time.
  it->Last();
  if (!it->IsDone() && it->Current()->GetLayer() >= layer) {
    it->AddTail(child);
    child->parent_ = this;
    return;
  }
  for (it->First(); !it->IsDone(); it->Next()) {
    // Strictly lower, so that a newcomer goes behind its equals: into layers 200, 100, 50 a new
    // 100 goes just before the 50.
    if (it->Current()->GetLayer() < layer) break;
  }
  if (it->IsDone())
    it->AddTail(child);
  else
    it->InsertBefore(child);
  child->parent_ = this;
}

void CVisualOb::RemoveChild(CVisualOb* child) {
  auto it = CreateChildIterator();
  if (!it->Find(child)) return;
  it->RemoveCurrent();
  child->parent_ = nullptr;
}

void CVisualOb::OnChildRectChanged(CVisualOb* child) {
  if (!TestFlags(vflag::kAutoSize)) return;
  const RECT c = child->GetRect();
  // Takes the child's size but keeps its own corner: at left 10, a child 50 wide gives right 60.
  // With several children, the one that changed last decides.
  const RECT sized{rect_.left, rect_.top, rect_.left + (c.right - c.left),
                   rect_.top + (c.bottom - c.top)};
  if (sized == GetRect()) return;
  SetRect(sized);
  if (parent_) parent_->OnChildRectChanged(this);
}

void CVisualOb::SetFlags(std::uint32_t mask, bool on) {
  flags_ = on ? (flags_ | mask) : (flags_ & ~mask);
}

void CVisualOb::AddOwnedChild(CVisualOb* child) {
  child->SetFlags(vflag::kOwned, true);
  AddChild(child);
}

void CVisualOb::DeleteChild(CVisualOb* child) {
  child->Hide();
  // Done while the child is still whole: its children are reached through a virtual iterator over
  // a list that the subclass holds, which is gone once the base destructor runs.
  child->DeleteOwnedChildren();
  RemoveChild(child);
  delete child;
}

void CVisualOb::DeleteOwnedChildren() {
  for (;;) {
    CVisualOb* owned = nullptr;
    // Starts afresh after each deletion, because DeleteChild changes the list. An override of
    // RemoveChild must really unlink the child, or this loop would not end.
    auto it = CreateChildIterator();
    for (it->First(); !it->IsDone() && !owned; it->Next())
      if (it->Current()->TestFlags(vflag::kOwned)) owned = it->Current();
    if (!owned) return;
    DeleteChild(owned);
  }
}

void CVisualOb::MoveChildToFront(CVisualOb* child) {
  auto it = CreateChildIterator();
  if (!it->Find(child)) return;
  // Only the list entry goes; parent_ stays set. The child returns ahead of its own layer but
  // behind higher ones: with a, b, c in one layer, moving c gives c, a, b.
  it->RemoveCurrent();
  const std::int32_t layer = child->GetLayer();
  for (it->First(); !it->IsDone(); it->Next())
    if (it->Current()->GetLayer() <= layer) break;
  if (it->IsDone())
    it->AddTail(child);
  else
    it->InsertBefore(child);
}

void CVisualOb::MoveChildToBack(CVisualOb* child) {
  auto it = CreateChildIterator();
  if (!it->Find(child)) return;
  it->RemoveCurrent();
  const std::int32_t layer = child->GetLayer();
  for (it->Last(); !it->IsDone(); it->Prev())
    if (it->Current()->GetLayer() >= layer) break;
  // Nothing of the same or a higher layer is left, so the child belongs at the head.
  if (it->IsDone())
    it->AddHead(child);
  else
    it->InsertAfter(child);
}

void CVisualOb::PaintChildren(platform::DC& dc) {
  auto it = CreateChildIterator();
  for (it->Last(); !it->IsDone(); it->Prev()) {
    CVisualOb* child = it->Current();
    if (!child->TestFlags(vflag::kVisible)) continue;
    const RECT r = child->GetRect();
    // Tested before the origin moves, while the rectangle and the device context still share this
    // object's coordinates.
    if (!dc.RectVisible(r)) continue;
    const POINT old = dc.OffsetViewportOrg(r.left, r.top);
    child->Paint(dc);
    dc.SetViewportOrg(old);
  }
}

CWndOb* CVisualOb::OwningWindowObject() {
  // Starts at the parent, so a window object gets the window around it, never itself.
  for (CVisualOb* p = parent_; p; p = p->parent_)
    if (auto* window = dynamic_cast<CWndOb*>(p)) return window;
  return nullptr;
}

platform::POINT CVisualOb::OffsetBetween(CVisualOb* other, POINT point) {
  const POINT a = MapToScreen(0, 0);
  const POINT b = other->MapToScreen(0, 0);
  // Compares both origins on the screen: with origins at 300 and 120, a point at 5 becomes 185.
  return {point.x + a.x - b.x, point.y + a.y - b.y};
}

platform::RECT CVisualOb::RectInWindow() {
  CWndOb* window = OwningWindowObject();
  if (!window || !parent_) return rect_;
  // Goes through the parent because rect_ is in the parent's content coordinates. The result is in
  // the window's content, so its scroll still has to come off.
  const POINT corner = parent_->OffsetBetween(window, {rect_.left, rect_.top});
  const POINT scroll = window->GetScrollOffset();
  return OffsetRect(rect_, corner.x - rect_.left - scroll.x, corner.y - rect_.top - scroll.y);
}

void CVisualOb::MoveBy(std::int32_t dx, std::int32_t dy) { SetRect(OffsetRect(GetRect(), dx, dy)); }

platform::POINT CVisualOb::ChildrenExtent() {
  RECT all{};
  ForEachChild([&](CVisualOb* child) { all = platform::UnionRect(all, child->GetRect()); });
  // These are the right and bottom edges, which equal a size only when the children start at the
  // origin.
  return {all.right, all.bottom};
}

void CVisualOb::MoveChildrenToOrigin() {
  constexpr std::int32_t kLimit = 999;
  std::int32_t left = kLimit, top = kLimit;
  ForEachChild([&](CVisualOb* child) {
    left = std::min(left, child->GetRect().left);
    top = std::min(top, child->GetRect().top);
  });
  // One common shift keeps the arrangement: lefts of 20 and 50 become 0 and 30.
  ForEachChild([&](CVisualOb* child) { child->MoveBy(-left, -top); });
}

void CVisualOb::DragSelection(std::int32_t dx, std::int32_t dy) {
  ForEachChild([&](CVisualOb* child) {
    if (child->IsSelected() && child->TestFlags(vflag::kMovable)) child->MoveOnGrid(dx, dy);
  });
}

void CVisualOb::ConstrainSelection() {
  ForEachChild([&](CVisualOb* child) {
    if (child->IsSelected()) ConstrainChild(child);
  });
}

CVisualOb* CVisualOb::CaptureOwner() { return Panel().captureOwner; }

void CVisualOb::ReleaseCapture() {
  Panel().captureOwner = nullptr;
  platform::ReleaseCaptureWindow();
}

std::int32_t CVisualOb::ModelHandle() { return model_ ? model_->GetHandle() : -1; }

void CVisualOb::NotifyActivated(bool byMouse) {
  if (parent_) parent_->OnChildActivated(this, true, byMouse);
}

void CVisualOb::OnCharTab(std::uint32_t character) {
  if (character == platform::vk::kTab)
    OnTabKey((platform::Modifiers() & platform::kModShift) == 0);
  else if (character == platform::vk::kReturn)
    OnTabKey(true);
}

void CVisualOb::OnTabKey(bool forward) {
  CVisualOb* self = this;
  CVisualOb* wrap = nullptr;
  // Looks for the nearest index in the wanted direction among the siblings, then one level up at a
  // time. With indexes 0, 1 and 3, going forward from 1 gives 3 and backward gives 0. Negative
  // indexes are left out of the order.
  while (CVisualOb* parent = self->parent_) {
    const std::int32_t mine = self->tabIndex_;
    CVisualOb* candidate = nullptr;
    wrap = nullptr;
    parent->ForEachChild([&](CVisualOb* sibling) {
      const std::int32_t index = sibling->tabIndex_;
      if (index < 0) return;
      const bool better = forward ? (index > mine && (!candidate || index < candidate->tabIndex_))
                                  : (index < mine && (!candidate || index > candidate->tabIndex_));
      if (better) candidate = sibling;
      // Remembers where to start over: the lowest index going forward, the highest going backward.
      // It is reset per level, so the last level searched counts.
      if (!wrap || (forward ? index < wrap->tabIndex_ : index > wrap->tabIndex_)) wrap = sibling;
    });
    if (candidate) {
      candidate->SetFocus();
      return;
    }
    // A parent outside the tab order closes the group, and tabbing wraps round within it.
    if (parent->tabIndex_ < 0) break;
    self = parent;
  }
  CWndOb* window = OwningWindowObject();
  // No sibling takes part in the order, or there is no parent, so the focus falls to the window.
  if (!wrap) {
    if (window) window->SetFocus();
    return;
  }
  // Focus leaves and comes back, so the wrap target hears it even when it had the focus.
  if (Panel().focusOwner == wrap && window) window->SetFocus();
  wrap->SetFocus();
}

}  // namespace quillon
