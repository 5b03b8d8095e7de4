#pragma once
// The small lock and wait vocabulary of the system. A critical section may be re-entered by the
// thread that holds it, so it is a recursive mutex; code that never re-enters uses std::mutex.
// Never take either on the audio thread.

#include <chrono>
#include <mutex>
#include <thread>

namespace quillon::platform {

using CriticalSection = std::recursive_mutex;
using CriticalSectionLock = std::lock_guard<CriticalSection>;

// Bounded poll: asks `ready` once, then up to `tries` more times, sleeping `interval` before
// each; answers whether it became true. The hand-shakes with the audio thread use 5 ms and a
// fixed count, so no wait is ever unbounded. Any thread; the audio thread only where the host has
// no deadline.
template <typename Predicate>
bool WaitUntil(Predicate&& ready, int tries, std::chrono::milliseconds interval) {
  if (ready()) return true;
  for (int i = 0; i < tries; ++i) {
    std::this_thread::sleep_for(interval);
    if (ready()) return true;
  }
  return false;
}

}  // namespace quillon::platform
