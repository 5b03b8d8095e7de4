#pragma once
// The windowless owner-drawn face: paints into the shared tile through the owner's PaintFace and
// hands presses, moves and keys to the owner before the base handling (a key reaches the owner
// once, even when this face holds the key grab). GUI thread only.

#include "panel/controls/ownerdrawn/OwnerDrawnFace.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class CMyOwnerDrawn2 final : public CPaintObject, public OwnerDrawnFace {
 public:
  CMyOwnerDrawn2(hasOwnerDrawn* owner, bool keepSize);

  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  void Show() override;
  void Hide() override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;

 private:
  void RedrawFace() override { Invalidate(false); }
};

}  // namespace quillon
