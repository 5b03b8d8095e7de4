#include "panel/visual/PanelState.h"

#include <array>
#include <atomic>
#include <mutex>

#include "panel/visual/CVisualOb.h"

namespace quillon {
namespace {

thread_local PanelState tState;
// How many of the deaths below this thread has scrubbed its state of.
thread_local std::uint64_t tSeen = 0;

// Objects that died on another thread than a state that named them: the newest kKept, as a ring,
// since no thread says when it exits, so no death is ever known to be seen by all. A thread that
// missed more than that forgets every entry: a focus or grab lost is harmless, a dead one is not.
// Rare (a host closing an instance away from its editor's thread), so a few suffice.
constexpr std::uint64_t kKept = 64;
struct Deaths {
  std::mutex mutex;
  std::array<const CVisualOb*, kKept> ring{};  // death n at n % kKept
  std::atomic<std::uint64_t> count{0};
};
constinit Deaths gDeaths;

// The namer of an object that more than one thread's state named.
const void* const kSeveral = &gDeaths;

std::array<PanelRef*, 4> Refs(PanelState& state) {
  return {&state.captureOwner, &state.focusOwner, &state.keyGrab, &state.contextMenuTarget};
}

// Under the lock: no death lands in the ring while it is read.
void Scrub() {
  const std::lock_guard lock(gDeaths.mutex);
  const std::uint64_t now = gDeaths.count.load(std::memory_order_relaxed);
  for (PanelRef* ref : Refs(tState)) {
    if (now - tSeen > kKept) *ref = nullptr;
    for (std::uint64_t n = tSeen; n < now && *ref; ++n)
      if (*ref == gDeaths.ring[n % kKept]) *ref = nullptr;
  }
  tSeen = now;
}

}  // namespace

PanelRef& PanelRef::operator=(CVisualOb* ob) {
  if (ob) {
    const void*& namer = ob->panelNamer_;
    namer = !namer || namer == &tState ? &tState : kSeveral;
  }
  ob_ = ob;
  return *this;
}

PanelState& Panel() {
  if (gDeaths.count.load(std::memory_order_acquire) != tSeen) [[unlikely]]
    Scrub();
  return tState;
}

void ForgetInOtherPanels(const CVisualOb* ob) {
  if (!ob->panelNamer_ || ob->panelNamer_ == &tState) return;
  const std::lock_guard lock(gDeaths.mutex);
  const std::uint64_t n = gDeaths.count.load(std::memory_order_relaxed);
  gDeaths.ring[n % kKept] = ob;
  gDeaths.count.store(n + 1, std::memory_order_release);
}

}  // namespace quillon
