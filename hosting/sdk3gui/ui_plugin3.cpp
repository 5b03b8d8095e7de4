#include "hosting/sdk3gui/ui_plugin3.h"

#include <memory>

#include "panel/visual/VisualFlags.h"
#include "platform/gfx/DC.h"
#include "registry/ClassFactories.h"
#include "registry/Module_Info3.h"

namespace quillon {

namespace {

constexpr qnsdk::MpGuid kGraphicsHostIds[] = {qnsdk::kIidQnGraphicsHostComposited};
constexpr std::uint32_t kLayoutFlags = 0x832;

CVisualOb* MakeHost(Module_Info& type) {
  auto* sdk3 = dynamic_cast<Module_Info3_base*>(&type);
  if (!sdk3) return nullptr;
  auto host = std::make_unique<ui_plugin3>(*sdk3);
  return host->Host().Part() ? host.release() : nullptr;  // refused: the panel gets none
}

// The pins come from the module type's description, not from a static list.
bool NoStaticPins(std::int32_t, StaticPinRecord&) { return false; }

QUILLON_REGISTER_GUI_CLASS("ui_plugin3", &MakeHost, &NoStaticPins);

}  // namespace

ui_plugin3::ui_plugin3(Module_Info3_base& type, CDocOb* model)
    : CPaintObject(model), core_(type, *this, *this, *this, kGraphicsHostIds) {
  SetFlags(kLayoutFlags, true);
  graphics_ =
      static_cast<qnsdk::IQnGraphicsComposited*>(core_.MakePart(qnsdk::kIidQnGraphicsComposited));
}

ui_plugin3::~ui_plugin3() {
  if (graphics_) Sdk3GuiHostCore::Guard([this] { graphics_->release(); });
}

void ui_plugin3::OnNotify(Notifier* source, std::int32_t code, std::int32_t data) {
  if (core_.OnModelNotice(source, code)) return;
  CPaintObject::OnNotify(source, code, data);
}

void ui_plugin3::BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) {
  CPaintObject::BuildContextMenu(builder, x, y);
  core_.AddMenuItems(builder);
}

void ui_plugin3::OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) {
  if (!core_.RunMenuCommand(id)) CPaintObject::OnContextCommand(id, x, y);
}

void ui_plugin3::Show() {
  CPaintObject::Show();
  core_.Initialize();
  if (graphics_) Sdk3GuiHostCore::Guard([this] { graphics_->open(); });
}

void ui_plugin3::Hide() {
  CPaintObject::Hide();
  if (graphics_) Sdk3GuiHostCore::Guard([this] { graphics_->close(); });
}

void ui_plugin3::SetRect(const RECT& rect) {
  CPaintObject::SetRect(rect);
  if (!graphics_) return;
  const qnsdk::MpRect r{rect.top, rect.bottom, rect.left, rect.right};
  Sdk3GuiHostCore::Guard([&] { graphics_->arrange(&r); });
}

VisualSize ui_plugin3::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  const VisualSize size = Sdk3GuiHostCore::Measure(graphics_, maxWidth, maxHeight);
  StoreCalcSize(size);
  return size;
}

void ui_plugin3::PaintSelf(platform::DC& dc) {
  if (!graphics_) return;
  const RECT saved = dc.DeviceClip();
  dc.IntersectClipRect(GetClientRect());
  Sdk3GuiHostCore::Guard([&] { graphics_->paint(&dc); });
  dc.SetDeviceClip(saved);
}

void ui_plugin3::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  NotifyActivated(true);
  if (graphics_) Sdk3GuiHostCore::Guard([&] { graphics_->onLButtonDown(flags, x, y); });
}

void ui_plugin3::HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (graphics_) Sdk3GuiHostCore::Guard([&] { graphics_->onLButtonUp(flags, x, y); });
}

void ui_plugin3::HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (graphics_) Sdk3GuiHostCore::Guard([&] { graphics_->onMouseMove(flags, x, y); });
}

std::int32_t ui_plugin3::setCapture() {
  CPaintObject::SetCapture();
  return qnsdk::kMpOk;
}

std::int32_t ui_plugin3::getCapture(std::int32_t* captured) {
  if (!captured) return qnsdk::kMpFail;
  *captured = CaptureOwner() == this ? 1 : 0;
  return qnsdk::kMpOk;
}

std::int32_t ui_plugin3::releaseCapture() {
  if (CaptureOwner() == this) ReleaseCapture();
  return qnsdk::kMpOk;
}

std::int32_t ui_plugin3::invalidateRect(const qnsdk::MpRect* rect) {
  if (!rect) {
    Invalidate(false);
    return qnsdk::kMpOk;
  }
  InvalidateRect(RECT{rect->left, rect->top, rect->right, rect->bottom});
  return qnsdk::kMpOk;
}

std::int32_t ui_plugin3::mapPointToView(qnsdk::MpPoint* point) {
  if (!point) return qnsdk::kMpFail;
  const POINT screen = MapToScreen(point->x, point->y);
  *point = {screen.x, screen.y};
  return qnsdk::kMpOk;
}

std::int32_t ui_plugin3::getFontInfo(const char16_t* style, qnsdk::MpFontInfo* info, void** font) {
  return Sdk3GuiHostCore::FontInfo(*this, style, info, font);
}

}  // namespace quillon
