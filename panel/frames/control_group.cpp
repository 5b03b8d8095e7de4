/*
 * Shows a structure's members as one group, which hands focus to a member and derives its minimum
 * size from where they stand.
 */
#include "panel/frames/control_group.h"

#include <algorithm>

#include "panel/groups/CGroup.h"

namespace quillon {

control_group::control_group(CContainer* structure) : CMyView_base(structure) {
  SetFlags(vflag::kOwned, true);
}

void control_group::SetFocus() {
  if (!FocusByTabIndex(*CreateChildIterator())) CMyView_base::SetFocus();
}

VisualSize control_group::GetMinimumSize() {
  VisualSize size;
  auto it = CreateChildIterator();
  for (it->First(); !it->IsDone(); it->Next()) {
    const RECT r = it->Current()->GetRect();
    const VisualSize minimum = it->Current()->GetMinimumSize();
    // Position counts too: a child at left 30 with a minimum width of 50 needs 80.
    size.cx = std::max(size.cx, r.left + minimum.cx);
    size.cy = std::max(size.cy, r.top + minimum.cy);
  }
  return size;
}

}  // namespace quillon
