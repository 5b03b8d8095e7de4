#pragma once
// The run list: the awake modules in execution order, a five-level skip list in descending sort
// order (ties keep insertion order). The audio master walks it at level 0. Audio thread once the
// engine runs; the GUI thread while it is built.

#include <cstdint>

#include "engine/events/EventProcessor.h"
#include "engine/random/SeededRandom.h"

namespace quillon {

class ModuleSkipList : public EventProcessor {
 public:
  // Seeds the level generator from the engine's seed sequence.
  ModuleSkipList();
  explicit ModuleSkipList(std::uint64_t seed);

  // Links the node after every node of equal or higher sort order. Returns null when it became
  // the first node, else its level-0 predecessor.
  EventProcessor* Insert(EventProcessor* node);
  // Unlinks the node from every level and clears its level-0 previous link. Its level-0 next
  // link is kept, so a walk that is at the node can continue.
  void Remove(EventProcessor* node);
  // Empties the list: every head link back to the head.
  void Clear();

  EventProcessor* First() const { return NodeOrNull(next[0]); }
  // The node after `node` at level 0, or null at the end.
  EventProcessor* Next(const EventProcessor* node) const { return NodeOrNull(node->next[0]); }
  bool IsEmpty() const { return next[0] == this; }

 private:
  EventProcessor* NodeOrNull(SkipListNode* node) const {
    return node == this ? nullptr : static_cast<EventProcessor*>(node);
  }
  std::int32_t OrderOf(SkipListNode* node) const {
    return static_cast<EventProcessor*>(node)->SortOrder();
  }
  SkipListNode* FurtherOf(SkipListNode* a, SkipListNode* b) const;

  // The predecessors found by the last insertion, with the new node at the levels it was linked
  // into. Valid while fingers_[0] is set; Remove clears it.
  SkipListNode* finger_[kLevels] = {};
  SeededRandom levels_;
};

}  // namespace quillon
