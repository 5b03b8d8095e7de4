#pragma once
// A count of things the user is told of at most once a second by the steady clock: the first at
// once, later ones when a second has passed since the last telling, the rest at the end. Keeps a
// fast event (a trigger at audio rate) from turning the message log over.
// Not thread-safe: its owner keeps it on one thread or behind its own lock.

#include <chrono>
#include <cstdint>

namespace quillon::platform {

class OnceASecondTally {
 public:
  using Clock = std::chrono::steady_clock;

  // Counts `count` more and answers how many to tell at `now`: all not told yet, or 0 when a
  // second has not passed since the last telling (or nothing waits).
  std::int64_t Add(std::int64_t count, Clock::time_point now);
  // Answers all not told yet, for the end; the count is then empty.
  std::int64_t TakeRest();

 private:
  std::int64_t untold_ = 0;
  bool told_ = false;
  Clock::time_point lastTold_{};
};

}  // namespace quillon::platform
