#pragma once
// A visual object without extent, for GUI objects that carry pins but show nothing: never
// painted, never hit. GUI thread only.

#include "panel/visual/CVisualOb.h"

namespace quillon {

class NonVisualOb : public CVisualOb {
 public:
  explicit NonVisualOb(CDocOb* model = nullptr) : CVisualOb(model) {}

  RECT GetRect() override { return {}; }
  RECT GetClientRect() override { return {}; }
  void SetRect(const RECT&) override {}
  void Invalidate(bool) override {}
  void Paint(platform::DC&) override {}
  VisualSize GetMinimumSize() override { return {}; }
};

}  // namespace quillon
