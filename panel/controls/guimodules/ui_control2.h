#pragma once
// A panel-control document that adopts the settings of the input it drives: when its output is
// wired for the first time (not with MIDI), it takes the driven input's default text as its value
// and, when that input ignores program changes, ignores them too. Otherwise a CControl. A project
// names it by class only (persistent as "ui_control2", schema 1, reading what CControl reads).
// GUI thread only.

#include "panel/controls/base/CControl.h"

namespace quillon {

class ui_control2 : public CControl {
  QUILLON_DECLARE_DYNAMIC(ui_control2)

 public:
  ui_control2() = default;
  explicit ui_control2(Module_Info* type) : CControl(type) {}

  void OnLineConnected(ILine* line) override;
};

}  // namespace quillon
