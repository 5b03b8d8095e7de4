#include "engine/events/ModuleSkipList.h"

#include <bit>
#include <climits>

namespace quillon {

ModuleSkipList::ModuleSkipList() : ModuleSkipList(NextSeed()) {}

ModuleSkipList::ModuleSkipList(std::uint64_t seed) : levels_(seed) {
  SetSortOrder(INT_MIN);
  Clear();
}

void ModuleSkipList::Clear() {
  for (int l = 0; l < kLevels; ++l) {
    next[l] = prev[l] = this;
    finger_[l] = nullptr;
  }
}

// Both nodes lie before the insertion point at one level; the one further along is the better
// start. Equal sort orders cannot be told apart, and either is then a correct start.
SkipListNode* ModuleSkipList::FurtherOf(SkipListNode* a, SkipListNode* b) const {
  if (a == this) return b;
  if (b == this) return a;
  return OrderOf(b) < OrderOf(a) ? b : a;
}

EventProcessor* ModuleSkipList::Insert(EventProcessor* node) {
  // Level l + 1 with probability 2^-(l+1), from the generator's top five bits.
  const int levels = 1 + std::countr_zero((levels_.Next() >> 27) | 0x10u);
  const std::int32_t order = node->SortOrder();
  // The last inserted node ranks above the new one: every finger lies before the insertion point.
  const bool fromFinger = finger_[0] && OrderOf(finger_[0]) > order;

  SkipListNode* found[kLevels];
  SkipListNode* x = this;
  for (int l = kLevels - 1; l >= 0; --l) {
    if (fromFinger) x = FurtherOf(x, finger_[l]);
    while (x->next[l] != this && OrderOf(x->next[l]) >= order) x = x->next[l];
    found[l] = x;
  }
  for (int l = 0; l < kLevels; ++l) {
    if (l < levels) {
      SkipListNode* after = found[l]->next[l];
      node->next[l] = after;
      node->prev[l] = found[l];
      after->prev[l] = node;
      found[l]->next[l] = node;
      finger_[l] = node;
    } else {
      node->next[l] = node->prev[l] = nullptr;
      finger_[l] = found[l];
    }
  }
  return found[0] == this ? nullptr : static_cast<EventProcessor*>(found[0]);
}

void ModuleSkipList::Remove(EventProcessor* node) {
  finger_[0] = nullptr;
  for (int l = 0; l < kLevels && node->prev[l]; ++l) {
    node->prev[l]->next[l] = node->next[l];
    node->next[l]->prev[l] = node->prev[l];
    node->prev[l] = nullptr;
  }
}

}  // namespace quillon
