/*
 * Keeps each member's top left corner and derives the group's size from how far the members reach.
 * CalcSize refreshes their stored sizes, which GetMinimumSize and SetRect then read.
 */
#include "panel/groups/GroupLoose.h"

#include <algorithm>

#include "panel/groups/CGroup.h"

namespace quillon {

void GroupLoose::SetFocus() {
  if (!FocusByTabIndex(*CreateChildIterator())) CPaintObject::SetFocus();
}

void GroupLoose::SetRect(const RECT& rect) {
  CPaintObject::SetRect(rect);
  for (CVisualOb* member : members_) {
    const RECT r = member->GetRect();
    const VisualSize size = member->GetCalcSize();
    member->SetRect({r.left, r.top, r.left + size.cx, r.top + size.cy});
  }
}

VisualSize GroupLoose::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  // Must run before GetMinimumSize, which would otherwise add up the old stored sizes.
  for (CVisualOb* member : members_) member->CalcSize(maxWidth, maxHeight);
  const VisualSize size = GetMinimumSize();
  StoreCalcSize(size);
  return size;
}

VisualSize GroupLoose::GetMinimumSize() {
  VisualSize size;
  for (CVisualOb* member : members_) {
    const RECT r = member->GetRect();
    const VisualSize natural = member->GetCalcSize();
    // A member at left 10 with natural width 30 needs a group at least 40 wide.
    size.cx = std::max(size.cx, r.left + natural.cx);
    size.cy = std::max(size.cy, r.top + natural.cy);
  }
  return size;
}

}  // namespace quillon
