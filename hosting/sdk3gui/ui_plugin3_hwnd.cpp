#include "hosting/sdk3gui/ui_plugin3_hwnd.h"

#include <memory>

#include "registry/ClassFactories.h"
#include "registry/Module_Info3.h"

namespace quillon {

namespace {

constexpr qnsdk::MpGuid kGraphicsHostIds[] = {qnsdk::kIidMpGraphicsHostWinGdi,
                                              qnsdk::kIidQnGraphicsHostWinGdi};
constexpr std::uint32_t kLayoutFlags = 0x832;

CVisualOb* MakeHost(Module_Info& type) {
  auto* sdk3 = dynamic_cast<Module_Info3_base*>(&type);
  if (!sdk3) return nullptr;
  auto host = std::make_unique<ui_plugin3_hwnd>(*sdk3);
  return host->Host().Part() ? host.release() : nullptr;  // refused: the panel gets none
}

bool NoStaticPins(std::int32_t, StaticPinRecord&) { return false; }

QUILLON_REGISTER_GUI_CLASS("ui_plugin3_hwnd", &MakeHost, &NoStaticPins);

}  // namespace

ui_plugin3_hwnd::ui_plugin3_hwnd(Module_Info3_base& type, CDocOb* model)
    : CWndOb(model), core_(type, *this, *this, *this, kGraphicsHostIds) {
  SetFlags(kLayoutFlags, true);
  graphics_ = static_cast<qnsdk::IMpGraphicsWinGdi*>(core_.MakePart(qnsdk::kIidMpGraphicsWinGdi));
}

ui_plugin3_hwnd::~ui_plugin3_hwnd() {
  CloseWindow();
  if (graphics_) Sdk3GuiHostCore::Guard([this] { graphics_->release(); });
}

void ui_plugin3_hwnd::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  if (core_.OnModelNotice(source, code)) return;
  CWndOb::OnNotify(source, code, data);
}

void ui_plugin3_hwnd::BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x,
                                       std::int32_t y) {
  CWndOb::BuildContextMenu(builder, x, y);
  core_.AddMenuItems(builder);
}

void ui_plugin3_hwnd::OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) {
  if (!core_.RunMenuCommand(id)) CWndOb::OnContextCommand(id, x, y);
}

void ui_plugin3_hwnd::Show() {
  CVisualOb::Show();
  core_.Initialize();
  if (!graphics_ || partWindow_) return;
  CreateWnd();
  if (!Wnd()) return;
  Arrange();
  std::uintptr_t window = 0;
  Sdk3GuiHostCore::Guard([&] {
    if (graphics_->openWindow(Wnd()->NativeHandle(), &window) != qnsdk::kMpOk) window = 0;
  });
  partWindow_ = window;
}

void ui_plugin3_hwnd::CloseWindow() {
  if (!partWindow_) return;
  partWindow_ = 0;
  Sdk3GuiHostCore::Guard([this] { graphics_->closeWindow(); });
}

void ui_plugin3_hwnd::Hide() {
  if (!TestFlags(vflag::kVisible)) return;
  CloseWindow();
  CWndOb::Hide();
}

void ui_plugin3_hwnd::Arrange() {
  const RECT r = GetRect();
  const qnsdk::MpRect inWindow{0, r.bottom - r.top, 0, r.right - r.left};
  Sdk3GuiHostCore::Guard([&] { graphics_->arrange(&inWindow); });
}

void ui_plugin3_hwnd::SetRect(const RECT& rect) {
  CWndOb::SetRect(rect);
  if (graphics_ && TestFlags(vflag::kVisible)) Arrange();
}

VisualSize ui_plugin3_hwnd::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  const VisualSize size = Sdk3GuiHostCore::Measure(graphics_, maxWidth, maxHeight);
  StoreCalcSize(size);
  return size;
}

std::int32_t ui_plugin3_hwnd::getFontInfo(const char16_t* style, qnsdk::MpFontInfo* info,
                                          void** font) {
  return Sdk3GuiHostCore::FontInfo(*this, style, info, font);
}

}  // namespace quillon
