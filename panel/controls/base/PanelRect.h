#pragma once
// The rectangle of a control document's face on the panel (view kind 128), empty at first. An
// equal rectangle changes nothing; a new one tells the owner's observers code 35 with the panel
// view kind. GUI thread only.

#include "document/modules/CUG.h"

namespace quillon {

class PanelRect {
 public:
  platform::RECT Get() const { return rect_; }
  void Set(CDocOb& owner, const platform::RECT& rect) {
    if (rect == rect_) return;
    rect_ = rect;
    owner.NotifyChange(docob_code::kRect, kPanelView);
  }
  // Four int32 (left, top, right, bottom); a short archive raises its end-of-file error.
  void Read(platform::CArchive& ar) { rect_ = ReadRect(ar); }

 private:
  platform::RECT rect_{};
};

}  // namespace quillon
