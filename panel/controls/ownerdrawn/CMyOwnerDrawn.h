#pragma once
// The owner-drawn face with a child window of its own, made on Show (at the face's rect in the
// owning window, as a child of that window) and destroyed on Hide. The window's paint message
// goes to the owner's PaintFace with the window's DC; presses, moves and keys reach the owner
// before the base handling; a click gives it the focus when the owner takes keys. Notice 28 invalidates the whole window, erasing, while it exists.
// GUI thread only.

#include "panel/controls/ownerdrawn/OwnerDrawnFace.h"
#include "panel/window/CWndOb.h"

namespace quillon {

class CMyOwnerDrawn final : public CWndOb, public OwnerDrawnFace {
 public:
  CMyOwnerDrawn(hasOwnerDrawn* owner, bool keepSize);

  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  void WmPaint(platform::DC& dc) override;
  void OnLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void OnLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void OnMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void OnKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  // Only when the owner takes keys; its window then takes the keyboard while it has the focus.
  bool CanTakeFocus() override;
  void Show() override;
  void Hide() override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;

 private:
  void RedrawFace() override;
};

}  // namespace quillon
