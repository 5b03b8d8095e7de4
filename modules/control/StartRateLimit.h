#pragma once
// A token bucket for process starts: a burst of `perSecond` starts, then `perSecond` a second.
// Any thread but the audio thread (it takes a lock).

#include <chrono>
#include <mutex>

namespace quillon {

class StartRateLimit {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StartRateLimit(int perSecond) : perSecond_(perSecond), tokens_(perSecond) {}

  // True when a start at `now` is allowed; it is then counted.
  bool Allow(Clock::time_point now);

 private:
  std::mutex mutex_;
  const int perSecond_;
  double tokens_;
  Clock::time_point last_{};
  bool started_ = false;
};

}  // namespace quillon
