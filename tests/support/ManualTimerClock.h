#pragma once
// Drives the process-wide GUI timer by hand: installs a millisecond clock that moves only when
// told, and restores the steady clock when it goes. GUI-thread tests only.

#include <cstdint>

#include "platform/timer/TimerPump.h"

namespace quillon::test {

class ManualTimerClock {
 public:
  ManualTimerClock() {
    platform::TimerPump::Instance().SetClock([this] { return now_; });
  }
  ~ManualTimerClock() { platform::TimerPump::Instance().SetClock({}); }
  ManualTimerClock(const ManualTimerClock&) = delete;
  ManualTimerClock& operator=(const ManualTimerClock&) = delete;

  // Moves the clock on and pumps once, as one host idle call would; returns the ticks run.
  int AdvanceAndPump(std::int64_t milliseconds) {
    now_ += milliseconds;
    return platform::TimerPump::Instance().Pump();
  }
  std::int64_t Now() const { return now_; }

 private:
  std::int64_t now_ = 1000;
};

}  // namespace quillon::test
