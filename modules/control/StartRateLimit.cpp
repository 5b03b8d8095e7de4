/*
 * Refills a token bucket from the time elapsed between calls and spends one whole token per
 * allowed start.
 */
#include "modules/control/StartRateLimit.h"

#include <algorithm>

namespace quillon {

bool StartRateLimit::Allow(Clock::time_point now) {
  const std::lock_guard guard(mutex_);
  if (started_ && now > last_) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    tokens_ = std::min<double>(perSecond_, tokens_ + seconds * perSecond_);
  }
  // An older `now` must not move last_ back, or that stretch would be refilled twice.
  if (!started_ || now > last_) last_ = now;
  started_ = true;
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  return true;
}

}  // namespace quillon
