#pragma once
// "QN Que Monitor": a small diagnostic panel object (20 x 80) that shows how full the two
// inter-thread queues have been since the last GUI timer tick: the left half the GUI-to-DSP
// queue, the right half the DSP-to-GUI queue, each a cyan bar of (h - h/4) x peak / (ring size
// - 1) pixels from the bottom (at least one pixel for any load, at most that full scale) on
// black, under a red top quarter while the queue spills into its overflow blocks (for the
// DSP-to-GUI queue: when it did since the last tick). While shown it is an idle client of the
// application: every tick takes the statistics (resetting them) and repaints. They are taken at
// the tick rather than in the paint, which may run once for each tile the monitor straddles.
// No pins. GUI thread only.

#include <cstdint>

#include "document/docob/IdleClient.h"
#include "engine/queue/QueueLoad.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/window/CPaintObject.h"

namespace quillon {

class IDocument;

class ui_que_monitor final : public CPaintObject, public HasGuiPins, public IdleClient {
 public:
  static constexpr std::uint32_t kInitialFlags = 0x8C404;
  static constexpr VisualSize kSize{20, 80};
  // Window colours 0x00BBGGRR.
  static constexpr std::uint32_t kBackground = 0x000000;
  static constexpr std::uint32_t kSpilled = 0x0000FF;
  static constexpr std::uint32_t kLoad = 0xFFFF00;

  ui_que_monitor();
  ~ui_que_monitor() override;

  void Show() override;
  void Hide() override;
  VisualSize CalcSize(std::int32_t, std::int32_t) override;
  void PaintSelf(platform::DC& dc) override;
  bool OnIdle() override;

 private:
  IDocument* Document();
  void StopIdle();

  IDocument* idleDocument_ = nullptr;  // the document whose idle list has this monitor
  QueueLoads shown_;
};

}  // namespace quillon
