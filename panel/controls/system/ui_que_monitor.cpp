/*
 * Draws two load bars from figures fetched on an idle callback. Show puts the object on its
 * document's idle list, and Hide or destruction takes it off; in between, each OnIdle replaces
 * shown_ and invalidates, and PaintSelf reads only shown_. idleDocument_ records where the
 * registration was made, so the removal goes to that same document whatever Document() answers by
 * then.
 */
#include "panel/controls/system/ui_que_monitor.h"

#include <algorithm>

#include "document/docob/CDocOb.h"
#include "document/docob/IDocument.h"
#include "platform/gfx/DC.h"
#include "registry/ClassFactories.h"
#include "registry/InterfaceObject.h"

namespace quillon {

namespace {

bool NoPins(std::int32_t, StaticPinRecord&) { return false; }
CVisualOb* NewQueMonitor(Module_Info&) { return new ui_que_monitor(); }

// One queue's half of the monitor: [left, right) of a client area `height` pixels high.
void PaintLoad(platform::DC& dc, std::int32_t left, std::int32_t right, std::int32_t height,
               const QueueLoad& load) {
  // At height 80 this block's bottom is 19 and the tallest bar's top is 20, so the two never
  // overlap.
  if (load.spilled)
    dc.FillRect({left, 0, right, height / 4 - 1},
                platform::ToSurfaceColour(ui_que_monitor::kSpilled));
  // The bar divides by ringSize - 1, so a ring of one slot or none gets no bar.
  if (load.ringSize <= 1) return;
  // A peak past the ring (its overflow counted too) fills the bar's scale and leaves the red
  // quarter showing.
  const std::int64_t scale = height - height / 4;
  // At height 80 the scale is 60: a peak of 512 in a ring of 1025 gives 60 * 512 / 1024 = 30
  // pixels, so top is 50. A 64-bit scale keeps the product from overflowing 32 bits.
  const std::int64_t bar = std::min(scale * load.peak / (load.ringSize - 1), scale);
  std::int32_t top = height - static_cast<std::int32_t>(bar);
  // A peak of 10 in that ring divides down to 0 and still gets one row.
  if (bar == 0 && load.peak != 0) top = height - 1;
  dc.FillRect({left, top, right, height}, platform::ToSurfaceColour(ui_que_monitor::kLoad));
}

}  // namespace

QUILLON_REGISTER_GUI_CLASS("ui_que_monitor", &NewQueMonitor, &NoPins);

ui_que_monitor::ui_que_monitor() { SetFlags(kInitialFlags, true); }

// Without this the idle list would keep a pointer to a destroyed object.
ui_que_monitor::~ui_que_monitor() { StopIdle(); }

IDocument* ui_que_monitor::Document() {
  CDocOb* model = GetModel();
  return model ? model->GetDocument() : nullptr;
}

void ui_que_monitor::Show() {
  // A repeated Show does not register twice. With no document yet, nothing is registered and a
  // later Show tries again.
  if (!idleDocument_ && (idleDocument_ = Document())) idleDocument_->AddIdleClient(this);
  CPaintObject::Show();
}

void ui_que_monitor::Hide() {
  StopIdle();
  CPaintObject::Hide();
}

void ui_que_monitor::StopIdle() {
  if (idleDocument_) idleDocument_->RemoveIdleClient(this);
  idleDocument_ = nullptr;
}

VisualSize ui_que_monitor::CalcSize(std::int32_t, std::int32_t) {
  StoreCalcSize(kSize);
  return kSize;
}

void ui_que_monitor::PaintSelf(platform::DC& dc) {
  const RECT client = GetClientRect();
  const std::int32_t w = client.right - client.left;
  const std::int32_t h = client.bottom - client.top;
  dc.FillRect({0, 0, w, h}, platform::ToSurfaceColour(kBackground));
  PaintLoad(dc, 0, w / 2, h, shown_.guiToDsp);
  PaintLoad(dc, w / 2, w, h, shown_.dspToGui);
}

bool ui_que_monitor::OnIdle() {
  IDocument* document = Document();
  shown_ = document ? document->TakeQueueLoads() : QueueLoads{};
  Invalidate(false);
  return true;
}

}  // namespace quillon
