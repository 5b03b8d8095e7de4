#pragma once
// The panel host of a newer-SDK module's GUI part that draws in a window of its own (graphics
// kinds other than "none" and "composited"): on show the host makes a child window of its own on
// the panel and hands its native handle to the part's openWindow as the parent, after telling the
// part its rectangle in that window (0, 0 to its size); the part's window lives inside it. Hiding
// calls closeWindow before the host's window goes, so the part never loses its window under it.
// Pins, messages and menu items as ui_plugin3; a part without window drawing has a natural size of
// 0 x 0 and gets no window calls. While the part's window is open the host is an idle client of
// the document: every GUI timer tick calls the library's MP_PumpWindows, so the window gets its
// timer and close messages as the process's message loop would give them (a library without the
// export is not pumped). Made by the module type (registered as "ui_plugin3_hwnd"). GUI thread
// only.

#include <cstdint>

#include "document/docob/IdleClient.h"
#include "hosting/sdk3gui/Sdk3GuiHost.h"
#include "panel/window/CWndOb.h"

namespace quillon {

class ui_plugin3_hwnd final
    : public Sdk3GuiHost<CWndOb, qnsdk::IQnGraphicsHostWinGdi, qnsdk::IMpGraphicsWinGdi>,
      public IdleClient {
 public:
  explicit ui_plugin3_hwnd(Module_Info3_base& type, CDocOb* model = nullptr);
  ~ui_plugin3_hwnd() override;

  // The part's own window inside the host's, or 0 while closed.
  std::uintptr_t PartWindow() const { return partWindow_; }

  void Show() override;
  void Hide() override;
  void SetRect(const RECT& rect) override;
  void WmPaint(platform::DC&) override {}
  void WmLButtonDown(std::uint32_t, std::int32_t, std::int32_t) override { NotifyActivated(true); }
  // Pumps the library's windows.
  bool OnIdle() override;

 private:
  void Arrange();
  void CloseWindow();

  void StopPumping();

  std::uintptr_t partWindow_ = 0;
  IDocument* pumpedBy_ = nullptr;  // the document whose idle list has this host
};

}  // namespace quillon
