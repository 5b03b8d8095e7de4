#pragma once
// Stand-in for the window-less thread timers of the GUI thread. Linux gives a plug-in neither a
// thread timer nor a message loop, so timers are pumped: the shell calls Pump() from every
// effEditIdle and effIdle, and the editor's window code from its event handling. A due timer
// fires once per pump; periods missed between pumps are not made up (as timer messages
// coalesce). While HasTimers() is true the shell asks the host for idle calls.
// The millisecond clock is injectable, so tests drive time and pumps by hand.
// GUI thread only.

#include <cstdint>
#include <functional>
#include <vector>

namespace quillon::platform {

class TimerPump {
 public:
  using TimerId = std::uintptr_t;  // 0 names no timer
  using Clock = std::function<std::int64_t()>;  // monotonic milliseconds

  TimerPump();
  TimerPump(const TimerPump&) = delete;
  TimerPump& operator=(const TimerPump&) = delete;

  // The process-wide pump of the GUI thread.
  static TimerPump& Instance();

  // Starts a timer that calls `tick` every `intervalMs` (at least 1), first after one interval.
  TimerId SetTimer(std::int32_t intervalMs, std::function<void()> tick);
  // False when no such timer runs.
  bool KillTimer(TimerId id);
  // Runs the ticks that are due, in the order the timers were set; returns how many ran. A tick
  // may set or kill timers. A call made from inside a tick runs nothing.
  int Pump();

  bool HasTimers() const { return !timers_.empty(); }
  // Milliseconds until the next tick is due: 0 when one is due, -1 when no timer runs.
  std::int64_t MillisecondsToNextTick() const;

  // Replaces the clock (an empty one restores the steady clock); running timers keep the time
  // they still had to wait.
  void SetClock(Clock clock);
  std::int64_t Now() const { return clock_(); }

 private:
  struct Timer {
    TimerId id;
    std::int32_t intervalMs;
    std::int64_t dueMs;
    std::function<void()> tick;
  };

  Timer* find(TimerId id);

  Clock clock_;
  std::vector<Timer> timers_;
  TimerId nextId_ = 1;
  bool pumping_ = false;
};

}  // namespace quillon::platform
