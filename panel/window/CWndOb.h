#pragma once
// A visual object that owns a real window: it receives the window's messages (WindowHandler),
// routes them to the visual objects they concern and paints its windowless descendants through
// the shared paint tile. Without a created window it behaves as a plain visual object. Concrete
// window objects create the window (CreateWnd) and may map messages differently. GUI thread only.

#include <memory>
#include <string>

#include "panel/visual/CVisualOb.h"
#include "platform/gui/Window.h"

namespace quillon {

// The panel's own background, as a surface pixel.
inline constexpr std::uint32_t kPanelBackground = 0x000000;

class CWndOb : public CVisualOb, public platform::WindowHandler {
 public:
  // Counts a living window object (the tile exists while one does).
  explicit CWndOb(CDocOb* model = nullptr);
  ~CWndOb() override;

  POINT MapToScreen(std::int32_t x, std::int32_t y) override;
  void SetCapture() override;
  void Invalidate(bool erase) override;
  void Paint(platform::DC&) override {}
  void RaiseWindows() override;
  void LowerWindows() override;
  void SetFocus() override;
  void OffsetWindows(std::int32_t dx, std::int32_t dy) override;
  void Hide() override;
  void SetRect(const RECT& rect) override;
  RECT GetClientRect() override;
  void InvalidateRect(const RECT& rect) override;
  POINT GetScrollOffset() override { return {}; }
  // A root window object owns the popups itself.
  platform::Window* GetHostWindow() override;
  // How far a drag at the point scrolls the window; a scroll window overrides it.
  virtual POINT AutoScrollStep(POINT point) { return {}; }

  // Creates the window at the object's rect (converted into the parent window's client area) as
  // a child of the owning window object's window, or of `host` for a top window object.
  void CreateWnd(platform::Window* host = nullptr);
  platform::Window* Wnd() const { return window_.get(); }

  // Paints the DC's clip box tile by tile; the second first fills each tile black.
  void PaintTiled(platform::DC& dc);
  void PaintTiledWithBackground(platform::DC& dc);
  // With the fill option every tile is filled before painting: for a window where no parent's
  // paint lies under the gaps between the objects. Off at construction.
  void SetFillOption(bool fill) { fill_ = fill; }
  bool FillOption() const { return fill_; }
  void OnLButtonDownMsg(std::uint32_t flags, std::int32_t x, std::int32_t y);
  void OnMouseMoveMsg(std::uint32_t flags, std::int32_t x, std::int32_t y);
  void OnLButtonUpMsg(std::uint32_t flags, std::int32_t x, std::int32_t y);
  // Keys go to the focus owner, else to the window object itself.
  void OnKeyDownMsg(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags);
  void OnKeyUpMsg(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags);
  void OnCharMsg(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags);
  // Opens the context menu of the object under the client point (nothing when none): it becomes
  // the context-menu target and is activated, the request climbs past objects with 0x2000, and
  // the builder collects the items up from there and shows them at the screen point.
  void OnContextMenuMsg(POINT screen, POINT client);
  // A chosen command: the menu's point in the target's coordinates (the shared mouse point when
  // the target died), running ids to OnMenuCommand, others to RunItem; then the target is
  // cleared.
  void OnCommandRange(std::int32_t id);
  // The capture owner gets a release at (0, 0).
  void CancelCapture();
  // Tooltips: a tool for an object with flag 0x4000 under the client point; its hint text for the
  // screen point (false when the point is outside the client area).
  bool TileTooltipHitTest(std::int32_t x, std::int32_t y, platform::ToolInfo& tool);
  bool GetTooltipText(POINT screen, std::u16string& text);
  void TakeFocus();

  // Window messages, mapped to the operations above.
  void WmPaint(platform::DC& dc) override { PaintTiles(dc, fill_); }
  void WmLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override {
    OnLButtonDownMsg(flags, x, y);
  }
  void WmLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override {
    OnLButtonUpMsg(flags, x, y);
  }
  void WmMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override {
    OnMouseMoveMsg(flags, x, y);
  }
  void WmKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override {
    OnKeyDownMsg(key, repeat, flags);
  }
  void WmKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override {
    OnKeyUpMsg(key, repeat, flags);
  }
  void WmChar(std::uint32_t character, std::uint32_t repeat, std::uint32_t flags) override {
    OnCharMsg(character, repeat, flags);
  }
  // A wheel turn nobody here uses goes up to the window object around, as the window system
  // passes it to the parent: a scroll window scrolls over an editor window it holds.
  void WmMouseWheel(platform::ScrollBar axis, std::int32_t delta) override;
  // Ignored while a capture owner exists; else the point becomes the shared mouse point.
  void WmContextMenu(POINT screen) override;
  void WmCommand(std::int32_t id) override;
  bool WmToolHitTest(std::int32_t x, std::int32_t y, platform::ToolInfo& tool) override {
    return TileTooltipHitTest(x, y, tool);
  }
  bool WmToolNeedText(POINT screen, std::u16string& text) override {
    return GetTooltipText(screen, text);
  }

 protected:
  // The target's point for a client point: plus the scroll offset, into the target's content.
  POINT ToTarget(CVisualOb* target, std::int32_t x, std::int32_t y);

 private:
  // The capture owner, else the object under the client point.
  CVisualOb* MouseTarget(std::int32_t x, std::int32_t y);
  CVisualOb* KeyTarget();
  void PaintTiles(platform::DC& dc, bool background);

  std::unique_ptr<platform::Window> window_;
  bool tipWidthSet_ = false;
  bool fill_ = false;
};

}  // namespace quillon
