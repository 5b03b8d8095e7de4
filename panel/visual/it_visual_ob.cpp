/*
 * Steps through and edits a list of child pointers, with the list's end position as the done
 * state, so that walking off either end lands there.
 */
#include "panel/visual/it_visual_ob.h"

#include <algorithm>

namespace quillon {

void it_visual_ob_list::Next() {
  if (!IsDone()) ++pos_;
}

CVisualOb* it_visual_ob_list::RemoveCurrent() {
  if (IsDone()) return nullptr;
  CVisualOb* removed = *pos_;
  pos_ = list_.erase(pos_);
  return removed;
}

bool it_visual_ob_list::Find(CVisualOb* object) {
  pos_ = std::find(list_.begin(), list_.end(), object);
  return !IsDone();
}

void it_visual_ob_list::InsertBefore(CVisualOb* object) {
  list_.insert(IsDone() ? list_.begin() : pos_, object);
}

// pos_ stays on its object: at A, inserting X and then Y gives A, Y, X.
void it_visual_ob_list::InsertAfter(CVisualOb* object) {
  list_.insert(IsDone() ? list_.end() : std::next(pos_), object);
}

void it_visual_ob_list::Last() { pos_ = list_.empty() ? list_.end() : std::prev(list_.end()); }

void it_visual_ob_list::Prev() {
  if (IsDone()) return;
  // Prev from the head is done, not a wrap to the tail.
  pos_ = pos_ == list_.begin() ? list_.end() : std::prev(pos_);
}

CVisualOb* it_visual_ob_single::RemoveCurrent() {
  CVisualOb* removed = Current();
  slot_ = nullptr;
  done_ = true;
  return removed;
}

}  // namespace quillon
