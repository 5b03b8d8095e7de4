#pragma once
// The panel host of a newer-SDK module's GUI part that draws on the panel (graphics kinds "none"
// and "composited"): a windowless object whose paint hands the part the panel's device context,
// clipped to the object with the viewport at its corner, and whose left-button presses, moves and
// releases go to the part. Showing calls the part's initialize (every time), then its open;
// hiding its close. A part without panel drawing still gets pins, messages and menu items; its
// natural size is then 0 x 0. Made by the module type (registered as "ui_plugin3"), which makes
// none, after an error box, when the module gives no part with a user interface. GUI thread only.

#include <memory>

#include "hosting/sdk3gui/Sdk3GuiHostCore.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class ui_plugin3 final : public CPaintObject,
                         public qnsdk::IQnGraphicsHostComposited,
                         public HasGuiPins {
 public:
  // Flags 0x832; asks the type for the part (null part: the host stays inactive).
  explicit ui_plugin3(Module_Info3_base& type, CDocOb* model = nullptr);
  ~ui_plugin3() override;
  ui_plugin3(const ui_plugin3&) = delete;
  ui_plugin3& operator=(const ui_plugin3&) = delete;

  Sdk3GuiHostCore& Host() { return core_; }
  bool HasGraphics() const { return graphics_ != nullptr; }

  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override;
  void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) override;
  void Show() override;
  void Hide() override;
  void SetRect(const RECT& rect) override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void PaintSelf(platform::DC& dc) override;
  void HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  void HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) override;
  bool IsMouseTarget() override { return graphics_ != nullptr; }
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override {
    core_.ForwardPin(index, voice);
  }

  // ---- IQnGraphicsHostComposited (not reference counted) ----
  std::int32_t queryInterface(const qnsdk::MpGuid& iid, void** object) override {
    return core_.queryInterface(iid, object);
  }
  std::int32_t addRef() override { return 0; }
  std::int32_t release() override { return 0; }
  std::int32_t setCapture() override;
  std::int32_t getCapture(std::int32_t* captured) override;
  std::int32_t releaseCapture() override;
  std::int32_t invalidateRect(const qnsdk::MpRect* rect) override;
  std::int32_t mapPointToView(qnsdk::MpPoint* point) override;
  std::int32_t getFontInfo(const char16_t* style, qnsdk::MpFontInfo* info, void** font) override;

 private:
  Sdk3GuiHostCore core_;
  qnsdk::IQnGraphicsComposited* graphics_ = nullptr;
};

}  // namespace quillon
