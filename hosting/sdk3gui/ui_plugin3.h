#pragma once
// The panel host of a newer-SDK module's GUI part that draws on the panel (graphics kinds "none"
// and "composited"): a windowless object whose paint hands the part the panel's device context,
// clipped to the object with the viewport at its corner, and whose left-button presses, moves and
// releases go to the part. Showing calls the part's initialize (every time), then its open;
// hiding its close. A part without panel drawing still gets pins, messages and menu items; its
// natural size is then 0 x 0. Made by the module type (registered as "ui_plugin3"), which makes
// none, after an error box, when the module gives no part with a user interface. GUI thread only.

#include "hosting/sdk3gui/Sdk3GuiHost.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class ui_plugin3 final : public Sdk3GuiHost<CPaintObject, qnsdk::IQnGraphicsHostComposited,
                                            qnsdk::IQnGraphicsComposited> {
 public:
  // Asks the type for the part (null part: the host stays inactive).
  explicit ui_plugin3(Module_Info3_base& type, CDocOb* model = nullptr);

  void Show() override;
  void Hide() override;
  void SetRect(const RECT& rect) override;
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  bool IsMouseTarget() override { return HasGraphics(); }

  // ---- IQnGraphicsHostComposited ----
  std::int32_t setCapture() override;
  std::int32_t getCapture(std::int32_t* captured) override;
  std::int32_t releaseCapture() override;
  std::int32_t invalidateRect(const qnsdk::MpRect* rect) override;
  std::int32_t mapPointToView(qnsdk::MpPoint* point) override;
};

}  // namespace quillon
