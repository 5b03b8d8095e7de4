/*
 * Holds process starts under two bounds, a token bucket and a count of running processes, which
 * are checked together under one lock. Spawning and telling of refusals happen outside that lock,
 * so a slow start or log write does not hold up other callers.
 */
#include "platform/os/StartRateLimit.h"

#include <algorithm>

namespace quillon::platform {

StartRateLimit::~StartRateLimit() {
  if (const std::int64_t rest = refused_.TakeRest(); rest > 0 && tell_) tell_(log_, rest);
}

bool StartRateLimit::Allow(Clock::time_point now) {
  const std::lock_guard guard(mutex_);
  return TakeToken(now);
}

std::optional<SpawnResult> StartRateLimit::Start(const std::vector<std::string>& arguments,
                                                 const std::filesystem::path& folder,
                                                 Clock::time_point now) {
  {
    const std::lock_guard guard(mutex_);
    // The running count is tested first, so a start skipped for it takes no token.
    if (Running() >= atOnce_ || !TakeToken(now)) return std::nullopt;
    running_.Reserve();  // held while the start runs outside the lock
  }
  SpawnResult started = SpawnProcess(arguments, folder, &running_);
  running_.Release();
  return started;
}

bool StartRateLimit::TakeToken(Clock::time_point now) {
  if (started_ && now > last_) {
    const double seconds = std::chrono::duration<double>(now - last_).count();
    // With perSecond_ 10, a quarter second adds 2.5 tokens, and the total stops at 10. An earlier
    // `now` adds nothing and leaves last_ alone.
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
      tell_ = tell;
      log_ = log;
    }
    skipped = refused_.Add(count, now);
  }
  if (skipped > 0) tell(log, skipped);
}

}  // namespace quillon::platform
