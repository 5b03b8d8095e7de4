/*
 * Gathers counts into one sum that Add or TakeRest hands out and zeroes.
 */
#include "platform/os/OnceASecondTally.h"

#include <utility>

namespace quillon::platform {

std::int64_t OnceASecondTally::Add(std::int64_t count, Clock::time_point now) {
  untold_ += count;
  // Told at 0 s, 3 added at 0.4 s wait; 2 more at 1 s answer 5.
  if (untold_ == 0 || (told_ && now - lastTold_ < std::chrono::seconds(1))) return 0;
  told_ = true;
  lastTold_ = now;
  return std::exchange(untold_, 0);
}

std::int64_t OnceASecondTally::TakeRest() { return std::exchange(untold_, 0); }

}  // namespace quillon::platform
