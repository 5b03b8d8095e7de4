#pragma once
// The vertical track bar of a parameter: positions 0 (top, the maximum) to 100, a tick every 10;
// the parameter shows at trunc(100 - 100 x normalised + 0.5) without a scroll notification, and
// only the user's scrolling writes (100 - position) / 100 back. GUI thread only.

#include "panel/controls/ParamWatcher.h"
#include "panel/controls/native/CNativeControl.h"
#include "platform/gui/controls/TrackBar.h"

namespace quillon {

class CMySliderCtrl final : public CNativeControl, public ParamWatcher {
 public:
  CMySliderCtrl();

  void OnParameterChanged() override;
  void Show() override;
  VisualSize GetMinimumSize() override { return {30, 56}; }
  VisualSize CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) override;
  platform::controls::TrackBar& Bar() { return bar_; }

 private:
  void MsgSetFocus() override;

  platform::controls::TrackBar bar_;
};

}  // namespace quillon
