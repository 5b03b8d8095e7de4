#pragma once
// Per-thread state that names objects (a focus, a capture) while a host may destroy them on
// another thread: closing an instance away from the thread that runs its editor. A dying object
// clears the entries of the thread it dies on; one that some other thread's state named goes
// into a small ring, and each thread clears its own entries of what died there on its next use
// of its state. No thread writes another's state, and a use costs one atomic load while nothing
// died elsewhere. Any thread; the audio thread never names such objects.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace quillon::platform {

class DiedElsewhere {
 public:
  // Kept in each object that per-thread state may name: the thread whose state named it.
  class Namer {
   public:
    // The calling thread's state names the object now.
    void Named();

   private:
    friend class DiedElsewhere;
    const void* thread_ = nullptr;
  };

  // From a dying object's destructor, once the calling thread's own entries are rid of it.
  void Died(const void* ob, const Namer& namer);

  // Clears each of `refs`, the calling thread's entries, that names an object which died on
  // another thread since its last call; `seen` is the thread's count of deaths gone through
  // (thread_local, one per state).
  template <class... Ref>
  void Scrub(std::uint64_t& seen, Ref&... refs) {
    if (count_.load(std::memory_order_acquire) == seen) [[likely]]
      return;
    const std::lock_guard lock(mutex_);
    const std::uint64_t now = count_.load(std::memory_order_relaxed);
    ((DiedSince(seen, now, refs) ? void(refs = nullptr) : void()), ...);
    seen = now;
  }

 private:
  // No thread says when it ends, so no death is ever known to be seen by all: the newest kKept
  // are kept, and a thread that missed more forgets every entry. A focus or capture lost is
  // harmless, a dead one is not. A closed panel adds each object its editor's thread ever
  // focused or captured.
  static constexpr std::uint64_t kKept = 256;

  // Under the lock.
  bool DiedSince(std::uint64_t seen, std::uint64_t now, const void* ob) const;

  std::mutex mutex_;
  std::array<const void*, kKept> ring_{};  // death n at n % kKept
  std::atomic<std::uint64_t> count_{0};
};

}  // namespace quillon::platform
