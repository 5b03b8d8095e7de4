#pragma once
// A plug-in instance's bound on the processes it starts: a token bucket of a burst of `perSecond`
// starts, then `perSecond` a second by the steady clock (the machine's time, which a host
// rendering faster than real time does not stretch), and the account of the starts it refused,
// told at most once a second. It lives as long as the instance, across its engines.
// Any thread but the audio thread (it takes a lock).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "platform/os/OnceASecondTally.h"

namespace quillon::platform {

// What a plug-in instance may start a second.
inline constexpr int kProcessStartsPerSecond = 10;

class StartRateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  // Tells the user, in the log at `log`, of `skipped` starts refused.
  using Teller = void (*)(const std::filesystem::path& log, std::int64_t skipped);

  explicit StartRateLimit(int perSecond) : perSecond_(perSecond), tokens_(perSecond) {}
  // Tells what was refused and not told yet.
  ~StartRateLimit();
  StartRateLimit(const StartRateLimit&) = delete;
  StartRateLimit& operator=(const StartRateLimit&) = delete;

  // True when a start at `now` is allowed; it is then counted.
  bool Allow(Clock::time_point now);
  // Counts `count` refused starts and tells them, with those not told yet, when the last telling
  // is a second old at `now` (the first at once); the rest waits for a later call or the end.
  void Refused(std::int64_t count, Clock::time_point now, Teller tell,
               const std::filesystem::path& log);

 private:
  std::mutex mutex_;
  const int perSecond_;
  double tokens_;
  Clock::time_point last_{};
  bool started_ = false;
  OnceASecondTally refused_;
  Teller tell_ = nullptr;
  std::filesystem::path log_;
};

}  // namespace quillon::platform
