/*
 * Posts calls into per-parameter slots and flags that a later Send empties.
 */
#include "plugin/vst/PendingHostCalls.h"

namespace quillon {

PendingHostCalls::PendingHostCalls(std::size_t parameters)
    : count_(parameters), slots_(std::make_unique<Slot[]>(parameters)) {}

void PendingHostCalls::Automate(std::int32_t index, float value) {
  if (index < 0 || static_cast<std::size_t>(index) >= count_) return;
  Slot& slot = slots_[static_cast<std::size_t>(index)];
  // Value first, then the slot's mark, then the list's: Send clears them in the opposite order, so
  // a post during its pass is either sent or leaves automating_ set.
  slot.value.store(value);
  slot.waiting.store(true);
  automating_.store(true);
}

void PendingHostCalls::Heard(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= count_) return;
  // Read first: the host sets values far more often than automation waits for it.
  std::atomic<bool>& waiting = slots_[static_cast<std::size_t>(index)].waiting;
  if (waiting.load(std::memory_order_relaxed)) waiting.store(false);
}

void PendingHostCalls::UpdateDisplay() { display_.store(true); }

}  // namespace quillon
