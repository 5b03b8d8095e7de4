#pragma once
// The panel host of a newer-SDK module's GUI part that draws in a window of its own (graphics
// kinds other than "none" and "composited"): on show the host makes a child window of its own on
// the panel and hands its native handle to the part's openWindow as the parent, after telling the
// part its rectangle in that window (0, 0 to its size); the part's window lives inside it. Hiding
// calls closeWindow before the host's window goes, so the part never loses its window under it.
// Pins, messages and menu items as ui_plugin3; a part without window drawing has a natural size of
// 0 x 0 and gets no window calls. Made by the module type (registered as "ui_plugin3_hwnd"). GUI
// thread only.

#include <cstdint>

#include "hosting/sdk3gui/Sdk3GuiHostCore.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/window/CWndOb.h"

namespace quillon {

class ui_plugin3_hwnd final : public CWndOb,
                              public qnsdk::IQnGraphicsHostWinGdi,
                              public HasGuiPins {
 public:
  explicit ui_plugin3_hwnd(Module_Info3_base& type, CDocOb* model = nullptr);
  ~ui_plugin3_hwnd() override;
  ui_plugin3_hwnd(const ui_plugin3_hwnd&) = delete;
  ui_plugin3_hwnd& operator=(const ui_plugin3_hwnd&) = delete;

  Sdk3GuiHostCore& Host() { return core_; }
  // The part's own window inside the host's, or 0 while closed.
  std::uintptr_t PartWindow() const { return partWindow_; }

  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override;
  void BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) override;
  void OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) override;
  void Show() override;
  void Hide() override;
  void SetRect(const RECT& rect) override;
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  void WmPaint(platform::DC&) override {}
  void WmLButtonDown(std::uint32_t, std::int32_t, std::int32_t) override { NotifyActivated(true); }
  void OnGuiPinUpdate(std::int32_t index, std::int32_t voice) override {
    core_.ForwardPin(index, voice);
  }

  // ---- IQnGraphicsHostWinGdi (not reference counted) ----
  std::int32_t queryInterface(const qnsdk::MpGuid& iid, void** object) override {
    return core_.queryInterface(iid, object);
  }
  std::int32_t addRef() override { return 0; }
  std::int32_t release() override { return 0; }
  std::int32_t getFontInfo(const char16_t* style, qnsdk::MpFontInfo* info, void** font) override;

 private:
  void Arrange();
  void CloseWindow();

  Sdk3GuiHostCore core_;
  qnsdk::IMpGraphicsWinGdi* graphics_ = nullptr;
  std::uintptr_t partWindow_ = 0;
};

}  // namespace quillon
