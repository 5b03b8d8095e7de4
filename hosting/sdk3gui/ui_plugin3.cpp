/*
 * Translates between a panel paint object and the part's composited drawing interface. Panel
 * events go out through Draw, which skips them when the part has no such interface; the part's
 * capture, repaint and mapping requests come back as host calls on this object. The two rectangle
 * types order their fields differently, so they are converted by field in both directions.
 */
#include "hosting/sdk3gui/ui_plugin3.h"

#include "platform/gfx/DC.h"

namespace quillon {

namespace {

constexpr qnsdk::MpGuid kCompositedHostIds[] = {qnsdk::kIidQnGraphicsHostComposited};

QUILLON_REGISTER_GUI_CLASS("ui_plugin3", &ui_plugin3::Make<ui_plugin3>, &ui_plugin3::NoStaticPins);

}  // namespace

ui_plugin3::ui_plugin3(Module_Info3_base& type, CDocOb* model)
    : Sdk3GuiHost(type, model, kCompositedHostIds, qnsdk::kIidQnGraphicsComposited) {}

void ui_plugin3::Show() {
  CPaintObject::Show();
  // The part is initialized before it is opened.
  core_.Initialize();
  Draw([](qnsdk::IQnGraphicsComposited& g) { return g.open(); });
}

void ui_plugin3::Hide() {
  CPaintObject::Hide();
  Draw([](qnsdk::IQnGraphicsComposited& g) { return g.close(); });
}

void ui_plugin3::SetRect(const RECT& rect) {
  CPaintObject::SetRect(rect);
  // MpRect takes top, bottom, left, right: a RECT with left 10, top 20, right 110, bottom 70
  // becomes {20, 70, 10, 110}.
  const qnsdk::MpRect r{rect.top, rect.bottom, rect.left, rect.right};
  Draw([&](qnsdk::IQnGraphicsComposited& g) { return g.arrange(&r); });
}

void ui_plugin3::PaintSelf(platform::DC& dc) {
  if (!HasGraphics()) return;
  // The narrowed clip must not leak into whatever is painted next on this context. Draw swallows a
  // throw, so the restore below always follows the paint call.
  const RECT saved = dc.DeviceClip();
  dc.IntersectClipRect(GetClientRect());
  Draw([&](qnsdk::IQnGraphicsComposited& g) { return g.paint(&dc); });
  dc.SetDeviceClip(saved);
}

void ui_plugin3::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  NotifyActivated(true);
  Draw([&](qnsdk::IQnGraphicsComposited& g) { return g.onLButtonDown(flags, x, y); });
}

void ui_plugin3::HandleLButtonUp(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  Draw([&](qnsdk::IQnGraphicsComposited& g) { return g.onLButtonUp(flags, x, y); });
}

void ui_plugin3::HandleMouseMove(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  Draw([&](qnsdk::IQnGraphicsComposited& g) { return g.onMouseMove(flags, x, y); });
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
  // Capture held by another object is left alone.
  if (CaptureOwner() == this) ReleaseCapture();
  return qnsdk::kMpOk;
}

std::int32_t ui_plugin3::invalidateRect(const qnsdk::MpRect* rect) {
  // Null means the whole object.
  if (!rect) {
    Invalidate(false);
    return qnsdk::kMpOk;
  }
  InvalidateRect(RECT{rect->left, rect->top, rect->right, rect->bottom});
  return qnsdk::kMpOk;
}

std::int32_t ui_plugin3::mapPointToView(qnsdk::MpPoint* point) {
  if (!point) return qnsdk::kMpFail;
  // The point is both input and output: its coordinates are replaced by the screen position.
  const POINT screen = MapToScreen(point->x, point->y);
  *point = {screen.x, screen.y};
  return qnsdk::kMpOk;
}

}  // namespace quillon
