#include "platform/threads/DiedElsewhere.h"

namespace quillon::platform {
namespace {

// Its address names the thread; trivially destructible, so a thread's copy needs no exit handler.
thread_local const char tThread = 0;
// The namer of an object that more than one thread's state named.
constexpr char kSeveral = 0;

}  // namespace

void DiedElsewhere::Namer::Named() {
  thread_ = !thread_ || thread_ == &tThread ? &tThread : &kSeveral;
}

void DiedElsewhere::Died(const void* ob, const Namer& namer) {
  if (!namer.thread_ || namer.thread_ == &tThread) return;
  const std::lock_guard lock(mutex_);
  const std::uint64_t n = count_.load(std::memory_order_relaxed);
  ring_[n % kKept] = ob;
  count_.store(n + 1, std::memory_order_release);
}

bool DiedElsewhere::DiedSince(std::uint64_t seen, std::uint64_t now, const void* ob) const {
  if (!ob) return false;
  if (now - seen > kKept) return true;
  for (std::uint64_t n = seen; n < now; ++n)
    if (ring_[n % kKept] == ob) return true;
  return false;
}

}  // namespace quillon::platform
