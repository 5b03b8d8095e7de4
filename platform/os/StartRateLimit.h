#pragma once
// A plug-in instance's bound on the processes it starts: at most `atOnce` of them running, each
// with what it left running in the background in its group (a command that never ends, or
// leaves something behind that never does, would otherwise pile up processes until the user's
// session can start none), counting with its own those that closed instances of the plug-in left
// running (so that closing an instance and making a new one frees no place), and a token bucket
// of a burst of `perSecond` starts, then `perSecond` a second by the steady clock (the machine's time, which a host rendering faster than real time does not
// stretch); and the account of the starts it refused, told at most once a second. It lives as
// long as the instance, across its engines.
// Any thread but the audio thread (it takes a lock).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/OnceASecondTally.h"
#include "platform/os/ProcessSpawn.h"

namespace quillon::platform {

// What a plug-in instance may start a second, and have running at once.
inline constexpr int kProcessStartsPerSecond = 10;
inline constexpr int kProcessesAtOnce = 10;

class StartRateLimit {
 public:
  using Clock = std::chrono::steady_clock;
  // Tells the user, in the log at `log`, of `skipped` starts refused.
  using Teller = void (*)(const std::filesystem::path& log, std::int64_t skipped);

  explicit StartRateLimit(int perSecond, int atOnce = kProcessesAtOnce)
      : perSecond_(perSecond), atOnce_(atOnce), tokens_(perSecond) {}
  // Tells what was refused and not told yet.
  ~StartRateLimit();
  StartRateLimit(const StartRateLimit&) = delete;
  StartRateLimit& operator=(const StartRateLimit&) = delete;

  // True when the rate allows a start at `now`; it is then counted.
  bool Allow(Clock::time_point now);
  // Starts `arguments` in `folder` (SpawnProcess) when fewer than `atOnce` processes run (Running)
  // and the rate allows it at `now`; null when the bound skips it (a start
  // skipped because too many run costs the rate nothing). Ended processes stop counting once
  // seen to end (ReapChildren).
  std::optional<SpawnResult> Start(const std::vector<std::string>& arguments,
                                   const std::filesystem::path& folder, Clock::time_point now);
  // Its own running processes and those closed instances left running.
  int Running() const { return running_.Running() + ChildrenLeftRunning(); }
  // Counts `count` refused starts and tells them, with those not told yet, when the last telling
  // is a second old at `now` (the first at once); the rest waits for a later call or the end.
  void Refused(std::int64_t count, Clock::time_point now, Teller tell,
               const std::filesystem::path& log);

 private:
  // Allow, with the lock held.
  bool TakeToken(Clock::time_point now);

  std::mutex mutex_;
  const int perSecond_, atOnce_;
  ChildCount running_;
  double tokens_;
  Clock::time_point last_{};
  bool started_ = false;
  OnceASecondTally refused_;
  Teller tell_ = nullptr;
  std::filesystem::path log_;
};

}  // namespace quillon::platform
