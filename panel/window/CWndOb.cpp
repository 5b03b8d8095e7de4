/*
 * Ties a visual object to a window of its own. A press goes to the object under the point, moves
 * and releases go to the capture owner first, and keys go to the focus owner; painting runs in
 * tiles through one shared surface. Panel() carries the capture, the focus and the menu target
 * from one message to the next, so that a menu opened by WmContextMenu is finished by WmCommand.
 * CreateWnd has to run before the window operations have an effect.
 */
#include "panel/window/CWndOb.h"

#include <algorithm>

#include "panel/menus/ContextMenuBuilder.h"
#include "panel/visual/PanelState.h"
#include "panel/window/PaintTile.h"
#include "platform/gfx/DC.h"
#include "platform/gfx/Rects.h"

namespace quillon {

using platform::OffsetRect;

namespace {
constexpr std::int32_t kTipMaxWidth = 128;
// Tool flags: no status help on a press, and keep the tool.
constexpr std::uint32_t kToolFlags = 0x80000000u | 0x8000u;
constexpr std::int32_t kToolId = -2;
// Clears the two low bits, which rounds toward minus infinity: 7 gives 4 and -3 gives -4.
std::int32_t DownTo4(std::int32_t v) { return v & ~3; }
}  // namespace

CWndOb::CWndOb(CDocOb* model) : CVisualOb(model) { PaintTile::Acquire(); }

CWndOb::~CWndOb() {
  // The window goes first, while this object is still whole as its handler and still holds its
  // count on the paint tile.
  window_.reset();
  PaintTile::Release();
}

void CWndOb::CreateWnd(platform::Window* host) {
  platform::Window* parent = host;
  RECT r = GetRect();
  // An owner whose window does not exist yet does not count: the new window then goes under
  // `host`, at the unconverted rect.
  if (CWndOb* owner = OwningWindowObject(); owner && owner->Wnd()) {
    parent = owner->Wnd();
    r = RectInWindow();
  }
  window_ = platform::CreateChildWindow(parent, r, *this);
}

platform::POINT CWndOb::MapToScreen(std::int32_t x, std::int32_t y) {
  if (!window_) return {x, y};
  const POINT origin = window_->ScreenOrigin();
  const POINT scroll = GetScrollOffset();
  // From content to screen, so the scroll offset is taken off: origin (100, 50), scroll (0, 30)
  // and point (5, 40) give (105, 60).
  return {origin.x - scroll.x + x, origin.y - scroll.y + y};
}

platform::Window* CWndOb::GetHostWindow() {
  return GetParent() ? CVisualOb::GetHostWindow() : window_.get();
}

void CWndOb::SetCapture() {
  if (window_) platform::SetCaptureWindow(window_.get());
  Panel().captureOwner = this;
}

void CWndOb::Invalidate(bool erase) {
  if (window_) window_->InvalidateAll(erase);
}

void CWndOb::RaiseWindows() {
  if (window_) window_->Raise();
}

void CWndOb::LowerWindows() {
  if (window_) window_->Lower();
}

void CWndOb::SetFocus() {
  CVisualOb::SetFocus();
  if (window_) platform::SetFocusWindow(window_.get());
}

// Moves the window system's focus only; unlike SetFocus it does not go through the base class.
void CWndOb::TakeFocus() {
  if (window_ && platform::FocusWindow() != window_.get()) platform::SetFocusWindow(window_.get());
}

void CWndOb::OffsetWindows(std::int32_t dx, std::int32_t dy) {
  if (window_) window_->MoveBy(dx, dy);
}

void CWndOb::WmMouseWheel(platform::ScrollBar axis, std::int32_t delta) {
  // Climbs from owner to owner until an override uses the turn; at the top window object it is
  // dropped.
  if (CWndOb* around = OwningWindowObject()) around->WmMouseWheel(axis, delta);
}

void CWndOb::Hide() {
  CVisualOb::Hide();
  // A window that goes with the focus tells its handler first: an edit box commits what was
  // typed wherever its editor closes from.
  platform::LoseFocusBeforeDestroy(window_.get());
  window_.reset();
}

void CWndOb::SetRect(const RECT& rect) {
  CVisualOb::SetRect(rect);
  if (!window_) return;
  // No frame in our windows: the client rect is the window rect.
  window_->SetRect(GetParent() ? RectInWindow() : rect);
  if (TestFlags(vflag::kEraseOnMove)) window_->InvalidateAll(true);
}

platform::RECT CWndOb::GetClientRect() {
  return window_ ? window_->ClientRect() : platform::RectAtOrigin(GetRect());
}

void CWndOb::InvalidateRect(const RECT& rect) {
  if (!TestFlags(vflag::kVisible) || !window_) return;
  const POINT scroll = GetScrollOffset();
  // The rect comes in content coordinates: with a scroll of 30 down, a top of 40 becomes 10 in the
  // window.
  window_->Invalidate(OffsetRect(rect, -scroll.x, -scroll.y), false);
}

void CWndOb::PaintTiled(platform::DC& dc) { PaintTiles(dc, false); }
void CWndOb::PaintTiledWithBackground(platform::DC& dc) { PaintTiles(dc, true); }

void CWndOb::PaintTiles(platform::DC& dc, bool background) {
  platform::Surface* tile = PaintTile::Get();
  if (!tile) return;
  const RECT box = dc.ClipBox();
  platform::DC tileDc(*tile);
  // The first tile starts at or before the clip box: a left edge of 10 starts at x = 8. The last
  // tile of a row or column is cut to what is left of the box.
  for (std::int32_t y = DownTo4(box.top); y < box.bottom; y += kTileSize) {
    for (std::int32_t x = DownTo4(box.left); x < box.right; x += kTileSize) {
      const std::int32_t w = std::min(box.right - x, kTileSize);
      const std::int32_t h = std::min(box.bottom - y, kTileSize);
      if (background) tile->Fill(kPanelBackground);
      // Window point (x, y) now falls on the tile's corner, so the children paint in the same
      // coordinates for every tile, and the blit below can name (x, y) as its source.
      const POINT old = tileDc.OffsetViewportOrg(-x, -y);
      // The clip of the tile before would otherwise remain and cut this one down.
      tileDc.ResetClip();
      tileDc.IntersectClipRect({std::max(box.left, x), std::max(box.top, y), x + w, y + h});
      PaintChildren(tileDc);
      dc.Blit(x, y, w, h, tileDc, x, y);
      // The offset is relative, so without this the shifts of successive tiles would add up.
      tileDc.SetViewportOrg(old);
    }
  }
}

platform::POINT CWndOb::ToTarget(CVisualOb* target, std::int32_t x, std::int32_t y) {
  const POINT scroll = GetScrollOffset();
  // With a scroll of (0, 30), client point (5, 10) is content point (5, 40), which is then
  // converted for the target.
  return OffsetBetween(target, {x + scroll.x, y + scroll.y});
}

CVisualOb* CWndOb::MouseTarget(std::int32_t x, std::int32_t y) {
  if (CVisualOb* owner = Panel().captureOwner) return owner;
  return FindObjectAt(x, y);
}

void CWndOb::OnLButtonDownMsg(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (CVisualOb* target = FindObjectAt(x, y)) {
    const POINT p = ToTarget(target, x, y);
    target->OnLButtonDown(flags, p.x, p.y);
  }
}

void CWndOb::OnMouseMoveMsg(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (CVisualOb* target = MouseTarget(x, y)) {
    const POINT p = ToTarget(target, x, y);
    target->OnMouseMove(flags, p.x, p.y);
  }
}

void CWndOb::OnLButtonUpMsg(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (CVisualOb* target = MouseTarget(x, y)) {
    const POINT p = ToTarget(target, x, y);
    target->OnLButtonUp(flags, p.x, p.y);
  }
}

CVisualOb* CWndOb::KeyTarget() {
  CVisualOb* owner = Panel().focusOwner;
  return owner ? owner : this;
}

void CWndOb::OnKeyDownMsg(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  KeyTarget()->OnKeyDown(key, repeat, flags);
}

void CWndOb::OnKeyUpMsg(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  KeyTarget()->OnKeyUp(key, repeat, flags);
}

void CWndOb::OnCharMsg(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) {
  KeyTarget()->OnChar(character, repeat, flags);
}

void CWndOb::WmContextMenu(POINT screen) {
  if (Panel().captureOwner || !window_) return;
  const POINT origin = window_->ScreenOrigin();
  const POINT client{screen.x - origin.x, screen.y - origin.y};
  // Kept in client coordinates as the fallback for OnCommandRange, should the target die while the
  // menu is open.
  Panel().mousePoint = client;
  OnContextMenuMsg(screen, client);
}

void CWndOb::WmCommand(std::int32_t id) {
  if (menu_command::IsRouted(id)) OnCommandRange(id);
}

void CWndOb::OnContextMenuMsg(POINT screen, POINT client) {
  CVisualOb* target = FindObjectAt(client.x, client.y);
  // The object that was hit is activated, not the one the climb below ends at.
  if (!target) return;
  // Activated as by a press, without the double-click test.
  if (CVisualOb* parent = target->GetParent()) parent->OnChildActivated(target, true, false);
  while (target->TestFlags(vflag::kMenuToParent) && target->GetParent())
    target = target->GetParent();
  Panel().contextMenuTarget = target;
  // Worked out after the climb, so the point is in the coordinates of the object that builds the
  // menu.
  const POINT p = ToTarget(target, client.x, client.y);
  ContextMenuBuilder& builder = ContextMenuBuilder::Instance();
  builder.Reset();
  builder.SetContext(GetViewType());
  target->BuildContextMenu(builder, p.x, p.y);
  builder.TrackMenu(screen.x, screen.y, GetHostWindow());
}

void CWndOb::OnCommandRange(std::int32_t id) {
  ContextMenuBuilder& builder = ContextMenuBuilder::Instance();
  CVisualOb* target = Panel().contextMenuTarget;
  // Through the screen: the menu may have opened in another window of the panel than the one
  // that owns it. A target that died meanwhile is gone from the panel state.
  const POINT origin = target ? target->MapToScreen(0, 0) : POINT{};
  const POINT screen = builder.MenuPoint();
  // A target whose corner is at screen (200, 100) and a menu opened at (230, 140) give (30, 40).
  const POINT p = target ? POINT{screen.x - origin.x, screen.y - origin.y} : Panel().mousePoint;
  if (menu_command::IsRunning(id))
    builder.OnMenuCommand(id, p.x, p.y);
  else
    builder.RunItem(builder.FindItem(id), p.x, p.y);
  Panel().contextMenuTarget = nullptr;
}

void CWndOb::CancelCapture() {
  // This runs the owner's ordinary release handling; the capture entry is not cleared here, which
  // is left to that handling.
  if (CVisualOb* owner = Panel().captureOwner) owner->OnLButtonUp(0, 0, 0);
}

bool CWndOb::TileTooltipHitTest(std::int32_t x, std::int32_t y, platform::ToolInfo& tool) {
  CVisualOb* object = FindObjectAt(x, y);
  if (!object || !object->TestFlags(vflag::kTooltip)) return false;
  // This object's own area is already in client coordinates; a descendant's has to be converted
  // before the point can be tested against it.
  const RECT inWindow = object == this ? GetClientRect() : object->RectInWindow();
  if (!platform::PtInRect(inWindow, {x, y})) return false;
  tool.flags = kToolFlags;
  auto* windowObject = dynamic_cast<CWndOb*>(object);
  // An object with a window gives the tool that window and its own client rect; a windowless one
  // borrows this window, with its rect inside it.
  if (windowObject && windowObject->Wnd()) {
    tool.window = windowObject->Wnd();
    tool.rect = windowObject->GetClientRect();
  } else {
    tool.window = window_.get();
    tool.rect = inWindow;
  }
  tool.id = kToolId;
  tool.code = object;
  return true;
}

bool CWndOb::GetTooltipText(POINT screen, std::u16string& text) {
  if (!window_) return false;
  if (!tipWidthSet_) {
    window_->SetTooltipMaxWidth(kTipMaxWidth);
    tipWidthSet_ = true;
  }
  const POINT origin = window_->ScreenOrigin();
  const POINT client{screen.x - origin.x, screen.y - origin.y};
  if (!platform::PtInRect(window_->ClientRect(), client)) return false;
  CVisualOb* object = FindObjectAt(client.x, client.y);
  // An owned text per request: hint texts come from the project and have no bound.
  text = object && object->TestFlags(vflag::kTooltip) ? object->GetHintText() : std::u16string{};
  return true;
}

}  // namespace quillon
