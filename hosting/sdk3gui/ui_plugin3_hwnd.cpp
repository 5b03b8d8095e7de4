/*
 * Opens a part's native window inside a child window of the host and closes it again. A non-zero
 * partWindow_ marks it open: Show then opens no second one, and CloseWindow can run from both Hide
 * and the destructor. pumpedBy_ is set only while this host is on a document's idle list.
 */
#include "hosting/sdk3gui/ui_plugin3_hwnd.h"

#include "document/docob/IDocument.h"
#include "panel/visual/VisualFlags.h"

namespace quillon {

namespace {

constexpr qnsdk::MpGuid kWindowHostIds[] = {qnsdk::kIidMpGraphicsHostWinGdi,
                                            qnsdk::kIidQnGraphicsHostWinGdi};

QUILLON_REGISTER_GUI_CLASS("ui_plugin3_hwnd", &ui_plugin3_hwnd::Make<ui_plugin3_hwnd>,
                           &ui_plugin3_hwnd::NoStaticPins);

}  // namespace

ui_plugin3_hwnd::ui_plugin3_hwnd(Module_Info3_base& type, CDocOb* model)
    : Sdk3GuiHost(type, model, kWindowHostIds, qnsdk::kIidMpGraphicsWinGdi) {}

// Must happen here, because the base destructor releases the graphics interface that closeWindow
// is called on.
ui_plugin3_hwnd::~ui_plugin3_hwnd() { CloseWindow(); }

void ui_plugin3_hwnd::Show() {
  CVisualOb::Show();
  core_.Initialize();
  if (!HasGraphics() || partWindow_) return;
  CreateWnd();
  if (!Wnd()) return;
  Arrange();
  std::uintptr_t window = 0;
  Draw([&](qnsdk::IMpGraphicsWinGdi& g) {
    if (g.openWindow(Wnd()->NativeHandle(), &window) != qnsdk::kMpOk) window = 0;
    return 0;
  });
  partWindow_ = window;
  CDocOb* model = GetModel();
  // The document is remembered so that StopPumping unregisters from the same one, whatever the
  // model is by then.
  if (partWindow_ && core_.Type().WindowPump() && model && (pumpedBy_ = model->GetDocument()))
    pumpedBy_->AddIdleClient(this);
}

bool ui_plugin3_hwnd::OnIdle() {
  if (const qnsdk::MpPumpWindowsFunction pump = core_.Type().WindowPump())
    Sdk3GuiHostCore::Guard(pump);
  return true;
}

void ui_plugin3_hwnd::StopPumping() {
  if (pumpedBy_) pumpedBy_->RemoveIdleClient(this);
  pumpedBy_ = nullptr;
}

void ui_plugin3_hwnd::CloseWindow() {
  StopPumping();
  if (!partWindow_) return;
  // Cleared before the call, so a nested CloseWindow returns at the check above.
  partWindow_ = 0;
  Draw([](qnsdk::IMpGraphicsWinGdi& g) { return g.closeWindow(); });
}

void ui_plugin3_hwnd::Hide() {
  if (!TestFlags(vflag::kVisible)) return;
  CloseWindow();
  CWndOb::Hide();
}

void ui_plugin3_hwnd::Arrange() {
  const RECT r = GetRect();
  // Only the size survives: left 40, top 30, right 240, bottom 130 becomes {0, 100, 0, 200}.
  const qnsdk::MpRect inWindow{0, r.bottom - r.top, 0, r.right - r.left};
  Draw([&](qnsdk::IMpGraphicsWinGdi& g) { return g.arrange(&inWindow); });
}

void ui_plugin3_hwnd::SetRect(const RECT& rect) {
  CWndOb::SetRect(rect);
  // While hidden, only the rectangle is stored; Show arranges the part before opening its window.
  if (TestFlags(vflag::kVisible)) Arrange();
}

}  // namespace quillon
