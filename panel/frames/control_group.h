#pragma once
// The panel view of a sub-structure shown inside its parent's panel. Focus goes to the member
// with the lowest tab index (the highest while Shift is held), else to the group itself. GUI
// thread only.

#include "panel/views/CMyView.h"

namespace quillon {

class control_group : public CMyView_base {
 public:
  // Owned by its parent.
  explicit control_group(CContainer* structure);

  void SetFocus() override;
  // The largest left + minimum width and top + minimum height over the children, from (0, 0).
  VisualSize GetMinimumSize() override;
};

}  // namespace quillon
