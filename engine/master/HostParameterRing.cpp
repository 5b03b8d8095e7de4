#include "engine/master/HostParameterRing.h"

namespace quillon {

// Each cell's sequence tells whose turn it is: equal to a writer's claim index when free for it,
// claim index + 1 once written (the reader's turn), claim index + kSlots once read.
HostParameterRing::HostParameterRing() {
  for (std::uint32_t i = 0; i < kSlots; ++i) cells_[i].sequence.store(i, std::memory_order_relaxed);
}

bool HostParameterRing::Push(QueuedParameter* object) {
  std::uint32_t pos = writeIndex_.load(std::memory_order_relaxed);
  for (;;) {
    Cell& cell = cells_[pos % kSlots];
    const std::uint32_t seq = cell.sequence.load(std::memory_order_acquire);
    const auto lag = static_cast<std::int32_t>(seq - pos);
    if (lag == 0) {
      if (writeIndex_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        cell.object = object;
        cell.sequence.store(pos + 1, std::memory_order_release);
        return true;
      }
    } else if (lag < 0) {
      return false;  // the cell still holds an entry from the previous lap
    } else {
      pos = writeIndex_.load(std::memory_order_relaxed);
    }
  }
}

bool HostParameterRing::HasEntries() const {
  return cells_[readIndex_ % kSlots].sequence.load(std::memory_order_acquire) == readIndex_ + 1;
}

QueuedParameter* HostParameterRing::Pop() {
  Cell& cell = cells_[readIndex_ % kSlots];
  if (cell.sequence.load(std::memory_order_acquire) != readIndex_ + 1) return nullptr;
  QueuedParameter* object = cell.object;
  cell.sequence.store(readIndex_ + kSlots, std::memory_order_release);
  ++readIndex_;
  return object;
}

}  // namespace quillon
