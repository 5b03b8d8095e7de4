#pragma once
// The volt meter's face: a black text label showing its control's value text. The DSP side writes
// the value into a patch parameter, so the label follows that parameter's value and re-reads the
// control's text on each change, for its own lifetime; the panel (and with it this face) goes
// before the document and its patch manager. GUI thread only.

#include "panel/controls/base/ControlParameter.h"
#include "panel/controls/labels/CMyTextLabel.h"

namespace quillon {

class VoltMeterLabel final : public CMyTextLabel {
 public:
  // Without a followed parameter the label shows the value only when told through its watcher.
  VoltMeterLabel();

  // The parameter of `control` whose value changes refresh the text; null follows nothing.
  void FollowParameter(CUG& control, IGuiHostParameter* parameter) {
    follower_.Follow(control, parameter);
  }

 private:
  ParameterFollower follower_{[this] { OnParameterChanged(); }};
};

}  // namespace quillon
