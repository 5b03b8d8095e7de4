/*
 * Keeps a view's child visuals in step with its structure and paints the background behind them.
 * The structure's notifications add, delete or rebuild children by model handle. On Show, CMyView
 * first fetches the skin's background picture, then the base class lays out the children and shows
 * them. PaintSelf uses only the picture already held in background_, so whatever changes the skin
 * must go through LoadBackground before the next paint.
 */
#include "panel/views/CMyView.h"

#include <algorithm>
#include <iterator>

#include "document/docob/CDocOb.h"
#include "document/docob/IDocument.h"
#include "document/structure/CContainer.h"
#include "panel/build/GuiPinMap.h"
#include "panel/build/ModuleViewBuilder.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/skins/SkinManager.h"
#include "panel/visual/VisualFlags.h"
#include "panel/window/CWndOb.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Rects.h"

namespace quillon {

namespace {

constexpr std::uint32_t kViewFlags = 0x10990;
constexpr std::int32_t kPanelGrid = 8;
// The system's window colour (white), as a surface pixel.
constexpr std::uint32_t kSystemWindowColour = 0xFFFFFF;

// A window colour 0x00BBGGRR as the surface pixel 0x00RRGGBB.
std::uint32_t PixelOf(std::uint32_t colour) {
  // Swaps the red and blue bytes and keeps green: 0xFF8000 becomes 0x0080FF.
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Rounds down to a multiple of step, also below zero, where C++ division rounds towards zero: for
// -5 and 32 the quotient is 0, the remainder makes it -1, and the result is -32. The step must be
// positive.
std::int32_t FloorTo(std::int32_t v, std::int32_t step) {
  const std::int32_t q = v / step;
  return (v % step != 0 && v < 0 ? q - 1 : q) * step;
}

}  // namespace

CMyView_base::CMyView_base(CContainer* structure) : CPaintObject(structure), structure_(structure) {
  if (structure_) structure_->Attach(this);
}

CDocOb* CMyView_base::ChildObject(std::int32_t handle) const {
  if (!structure_) return nullptr;
  for (CDocOb* child : structure_->GetChildren())
    if (child->GetHandle() == handle) return child;
  return nullptr;
}

// The pin entry goes first, even if no visual has the handle. Returns the position after the
// deleted child, or end() if none matched; RebuildChild uses it to find the old place.
std::list<CVisualOb*>::iterator CMyView_base::DeleteChildOf(std::int32_t handle) {
  if (GuiPinMap* pins = TopViewPins(this)) pins->Remove(handle);
  for (auto it = children_.begin(); it != children_.end(); ++it) {
    if ((*it)->ModelHandle() != handle) continue;
    // Taken before the deletion, which may remove the node `it` points to; iterators to other
    // nodes of a std::list stay valid.
    const auto next = std::next(it);
    DeleteChild(*it);
    return next;
  }
  return children_.end();
}

// Deletes the old visual, lets AddObjectToView build new ones, and moves these to the old place.
// With children A, B, C, rebuilding B leaves A, C; the new visual joins the list and is then
// spliced in before C.
void CMyView_base::RebuildChild(std::int32_t handle) {
  CDocOb* object = ChildObject(handle);
  if (!object) return;
  const auto next = DeleteChildOf(handle);
  // The rebuilt visuals go where the old ones stood.
  const CVisualOb* anchor = next == children_.end() ? nullptr : *next;
  // Copied after the deletion on purpose: a new visual could be given the old one's address and
  // would then pass for one that was already there.
  const std::list<CVisualOb*> before = children_;
  AddObjectToView(*object, *this);
  std::list<CVisualOb*> added;
  for (auto it = children_.begin(); it != children_.end();) {
    if (std::find(before.begin(), before.end(), *it) == before.end()) {
      added.push_back(*it);
      it = children_.erase(it);
    } else {
      ++it;
    }
  }
  // A null anchor matches no child, so the search gives end() and the new visuals stay last.
  const auto at = std::find(children_.begin(), children_.end(), anchor);
  children_.splice(at, added);
}

void CMyView_base::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  // The second test keeps a null source from matching a view without a structure.
  const bool fromStructure = source == structure_ && structure_;
  switch (code) {
    case docob_code::kChildAdded:
      if (!fromStructure) return CPaintObject::OnNotify(source, code, data);
      if (CDocOb* object = ChildObject(data)) AddObjectToView(*object, *this);
      return;
    case docob_code::kChildRemoved:
      DeleteChildOf(data);
      return;
    case docob_code::kChildPlugsChanged:
      if (!fromStructure) return CPaintObject::OnNotify(source, code, data);
      RebuildChild(data);
      return;
    case docob_code::kAppearance: {
      // Loops over a copy, so that a change to children_ during Hide or Show does not disturb the
      // iteration. Hidden children are skipped, as Show would reveal them.
      const std::list<CVisualOb*> shown = children_;
      for (CVisualOb* child : shown) {
        if (!child->TestFlags(vflag::kVisible)) continue;
        child->Hide();
        child->Show();
      }
      Invalidate(true);
      return;
    }
    default:
      CPaintObject::OnNotify(source, code, data);
  }
}

std::int32_t CMyView_base::GetGridSize() { return kPanelGrid; }

void CMyView_base::OnChildActivated(CVisualOb* child, bool takeFocus, bool) {
  if (!takeFocus) return;
  if (child->CanTakeFocus())
    child->SetFocus();
  else
    SetFocus();
}

// The layout comes first so that the children appear with their final rectangles.
void CMyView_base::Show() {
  LayOutChildren();
  CPaintObject::Show();
}

void CMyView_base::LayOutChildren() {
  const std::int32_t viewWidth = GetRect().right - GetRect().left;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CVisualOb* child = *it;
    RECT r = child->GetRect();
    // A child without a size yet keeps its position and takes the size it asks for.
    if (platform::IsRectEmpty(r)) {
      const VisualSize s = child->CalcSize(kUnbounded, kUnbounded);
      r = {r.left, r.top, r.left + s.cx, r.top + s.cy};
    } else {
      const VisualSize s = child->CalcSize(r.right - r.left, r.bottom - r.top);
      const std::int32_t w = r.right - r.left;
      const std::int32_t h = r.bottom - r.top;
      // A child always grows to the size it asks for but shrinks only without the keep flag. If it
      // asks for 80, a width of 50 becomes 80, while 100 becomes 80, or stays 100 with kKeepWidth.
      if (w < s.cx || (w > s.cx && !child->TestFlags(vflag::kKeepWidth))) r.right = r.left + s.cx;
      if (h < s.cy || (h > s.cy && !child->TestFlags(vflag::kKeepHeight))) r.bottom = r.top + s.cy;
    }
    // Comes last because it overrides the width worked out above. A child at left 10 in a view 200
    // wide ends at 226.
    if (child->TestFlags(vflag::kFillColumn)) r.right = r.left + viewWidth + 16;
    child->SetRect(r);
  }
}

CMyView::CMyView(CContainer* structure) : CMyView_base(structure) { SetFlags(kViewFlags, true); }

void CMyView::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  // The base class ends by invalidating the view, so the new picture has to be in place before it
  // is called.
  if (code == docob_code::kAppearance) LoadBackground();
  CMyView_base::OnNotify(source, code, data);
}

void CMyView::BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) {
  CMyView_base::BuildContextMenu(builder, x, y);
  IDocument* document = Structure() ? Structure()->GetDocument() : nullptr;
  // The entry appears only if the document has an about text; its id is the one OnContextCommand
  // looks for.
  if (document && !document->GetAboutText().empty())
    builder.AddVisualItemWithId(this, kAboutCommand, u"About...", kAboutGroup, MenuItemKind::plain);
}

void CMyView::OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) {
  if (id != kAboutCommand) {
    CMyView_base::OnContextCommand(id, x, y);
    return;
  }
  if (IDocument* document = Structure() ? Structure()->GetDocument() : nullptr)
    document->ShowAboutBox();
}

void CMyView::Show() {
  LoadBackground();
  CMyView_base::Show();
}

// The bounds passed in are ignored, and the children's answers do not enter the result; they are
// asked from last to first, the order LayOutChildren uses.
VisualSize CMyView::CalcSize(std::int32_t, std::int32_t) {
  auto it = CreateChildIterator();
  for (it->Last(); !it->IsDone(); it->Prev()) it->Current()->CalcSize(kUnbounded, kUnbounded);
  return kNaturalSize;
}

// Only a panel view with a structure follows the project's choice of skin; other views ask for
// "default". FindSkin falls back by itself when the name is unknown.
skins::SkinInfo* CMyView::GetSkin() {
  auto& manager = skins::SkinManager::Instance();
  if (GetViewType() == kPanelView && Structure())
    return manager.FindSkin(Structure()->GetSkinName());
  return manager.FindSkin(u"default");
}

void CMyView::LoadBackground() {
  if (GetViewType() != kPanelView) return;
  skins::SkinInfo* skin = GetSkin();
  skins::AnimRef picture = skin ? skin->LoadBitmap(u"background", 0) : skins::AnimRef();
  // A picture without pixels draws nothing: the plain background is better.
  background_ = picture && picture->HasPixels() ? picture : skins::AnimRef();
}

void CMyView::PaintSelf(platform::DC& dc) {
  if (!TestFlags(vflag::kVisible)) return;
  const RECT box = dc.ClipBox();
  if (background_) {
    PaintPicture(dc, box);
    return;
  }
  const std::int32_t type = GetViewType();
  const bool panel = type == kPanelView || type == kStructureView;
  // Only the clip box is filled, so a partial repaint touches no more than it must.
  dc.FillRect(box, panel ? kPanelBackground : PixelOf(kSystemWindowColour));
}

void CMyView::PaintPicture(platform::DC& dc, const RECT& box) {
  const std::int32_t w = background_->Width();
  const std::int32_t h = background_->Height();
  // The opaque copy is only read from; DC wants a surface it could write.
  auto& picture = const_cast<platform::Surface&>(background_->GetGdiBitmap());
  const platform::DC source(picture);
  // Zero means tiled. Tiles are counted from the view's origin, not from the clip box, so partial
  // repaints line up: with a width of 32 and a box starting at 70, the first tile is at 64. Width
  // and height must be above zero, or the loops would not advance.
  if (background_->mouseResponse == 0) {
    for (std::int32_t y = FloorTo(box.top, h); y < box.bottom; y += h)
      for (std::int32_t x = FloorTo(box.left, w); x < box.right; x += w)
        dc.Blit(x, y, w, h, source, 0, 0);
    return;
  }
  dc.Blit(0, 0, w, h, source, 0, 0);
  const std::uint32_t fill = PixelOf(kSystemWindowColour);
  // The right strip takes the full height of the box and the bottom strip stops at the picture's
  // width, so the corner is filled once. For a 100 x 80 picture in a 150 x 120 box, the right
  // strip spans x 100 to 150, and the bottom one x 0 to 100 and y 80 to 120.
  if (box.right > w) dc.FillRect({std::max(box.left, w), box.top, box.right, box.bottom}, fill);
  if (box.bottom > h)
    dc.FillRect({box.left, std::max(box.top, h), std::min(box.right, w), box.bottom}, fill);
}

}  // namespace quillon
