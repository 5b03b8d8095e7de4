#include "platform/os/StartRateLimit.h"

#include <algorithm>
#include <utility>

namespace quillon::platform {

StartRateLimit::~StartRateLimit() {
  if (untold_ > 0 && tell_) tell_(log_, untold_);
}

bool StartRateLimit::Allow(Clock::time_point now) {
  const std::lock_guard guard(mutex_);
  if (started_ && now > last_) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    tokens_ = std::min<double>(perSecond_, tokens_ + seconds * perSecond_);
  }
  if (!started_ || now > last_) last_ = now;
  started_ = true;
  if (tokens_ < 1.0) return false;
  tokens_ -= 1.0;
  return true;
}

void StartRateLimit::Refused(std::int64_t count, Clock::time_point now, Teller tell,
                             const std::filesystem::path& log) {
  std::int64_t skipped = 0;
  {
    const std::lock_guard guard(mutex_);
    if (count > 0) {
      untold_ += count;
      tell_ = tell;
      log_ = log;
    }
    if (untold_ == 0 || (told_ && now - lastTold_ < std::chrono::seconds(1))) return;
    skipped = std::exchange(untold_, 0);
    told_ = true;
    lastTold_ = now;
  }
  tell(log, skipped);
}

}  // namespace quillon::platform
