#pragma once
// The in-memory window backend: each window keeps its client pixels in a surface; tests inject
// messages through Handler() and the helpers below, pump paints and read the pixels back.
// Child windows are listed top first. GUI thread.

#include <map>

#include "platform/gfx/Surface.h"
#include "platform/gui/Window.h"

namespace quillon::platform {

class HeadlessWindow final : public Window {
 public:
  HeadlessWindow(HeadlessWindow* parent, const RECT& rect, WindowHandler& handler);
  ~HeadlessWindow() override;

  void SetRect(const RECT& inParent) override;
  void MoveBy(std::int32_t dx, std::int32_t dy) override;
  void Raise() override;
  void Lower() override;
  RECT ClientRect() const override;
  POINT ScreenOrigin() const override;
  void Invalidate(const RECT& client, bool erase) override;
  void UpdateNow() override;
  void ScrollContents(std::int32_t dx, std::int32_t dy) override;
  void SetTimer(std::uint32_t id, std::uint32_t periodMs) override;
  void KillTimer(std::uint32_t id) override;
  ScrollBarState GetScrollBar(ScrollBar bar) const override;
  void SetScrollBar(ScrollBar bar, const ScrollBarState& state) override;
  void TrackPopup(std::shared_ptr<const Menu> menu, POINT screen) override;
  void SetTooltipMaxWidth(std::int32_t pixels) override { tooltipMaxWidth_ = pixels; }
  std::uintptr_t NativeHandle() const override { return serial_; }

  // Paints every window of this subtree that has an invalid area.
  void Pump();
  // Delivers WmTimer when the timer runs; answers whether it did.
  bool FireTimer(std::uint32_t id);

  RECT RectInParent() const { return rect_; }
  const Surface& Pixels() const { return pixels_; }
  Surface& Pixels() { return pixels_; }
  RECT InvalidArea() const { return invalid_; }
  bool EraseRequested() const { return erase_; }
  std::uint32_t TimerPeriod(std::uint32_t id) const;  // 0 when not running
  const HeadlessWindow* Parent() const { return parent_; }
  const std::vector<HeadlessWindow*>& Children() const { return children_; }
  // The last menu shown and where.
  const Menu* ShownMenu() const { return menu_.get(); }
  POINT MenuPoint() const { return menuPoint_; }
  std::int32_t TooltipMaxWidth() const { return tooltipMaxWidth_; }

 private:
  HeadlessWindow* parent_;
  std::uintptr_t serial_;
  std::vector<HeadlessWindow*> children_;
  RECT rect_;
  Surface pixels_;
  RECT invalid_{};
  bool erase_ = false;
  std::map<std::uint32_t, std::uint32_t> timers_;
  ScrollBarState bars_[2];
  std::shared_ptr<const Menu> menu_;
  POINT menuPoint_{};
  std::int32_t tooltipMaxWidth_ = -1;
};

}  // namespace quillon::platform
