/*
 * Keeps a process-wide flag, 0 when free, that constructors poll and claim.
 */
#include "plugin/vst/ConstructionLock.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace quillon {
namespace {

std::atomic<std::int32_t> gLock{0};

}  // namespace

ConstructionLock::ConstructionLock() {
  for (;;) {
    while (gLock.load(std::memory_order_acquire) != 0)
      std::this_thread::sleep_for(kConstructionLockPoll);
    std::int32_t expected = 0;
    // Of several threads that saw 0, one wins; the rest poll again.
    if (gLock.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) return;
  }
}

void ConstructionLock::Release() {
  // A second call must not free another holder's lock.
  if (!held_) return;
  held_ = false;
  gLock.store(0, std::memory_order_release);
}

bool ConstructionLock::IsTaken() { return gLock.load(std::memory_order_acquire) != 0; }

}  // namespace quillon
