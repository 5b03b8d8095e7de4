#pragma once
// The windowless face of an older-SDK module's GUI part on the panel: a small stand-in for the
// owner-drawn faces (panel/controls/ownerdrawn), whose owner interface the document layer that
// holds CPlugin2 cannot reach. It registers with its document while it
// exists, hands the module the visible pixels of each paint (clipped to the face, at the
// viewport origin) and its left-button presses, releases and moves; keys and the context menu
// stay with the panel. GUI thread only.

#include "document/modules/CPlugin.h"
#include "document/modules/IOlderSdkFace.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class OlderSdkFace : public CPaintObject, public IOlderSdkFace {
 public:
  // Sized to the module's face (the panel's layout, which would let it keep a larger size, is
  // not built yet).
  explicit OlderSdkFace(CPlugin2& document);
  ~OlderSdkFace() override;
  OlderSdkFace(const OlderSdkFace&) = delete;
  OlderSdkFace& operator=(const OlderSdkFace&) = delete;

  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void Show() override;
  void Hide() override;

  platform::POINT FaceSize() const override;
  void InvalidateFaceRect(const platform::RECT& rect) override { InvalidateRect(rect); }
  void CaptureMouse(bool take) override;
  bool HoldsMouse() const override;
  std::intptr_t WindowHandle() const override { return 0; }
  void* ParentObject() const override { return GetParent(); }
  platform::POINT OffsetTo(const IOlderSdkFace& other, platform::POINT point) const override;
  platform::POINT MapToScreen(platform::POINT point) const override;

 private:
  CPlugin2& document_;
};

}  // namespace quillon
