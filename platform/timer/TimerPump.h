#pragma once
// Stand-in for the window-less thread timers of a GUI thread. Linux gives a plug-in neither a
// thread timer nor a message loop, so timers are pumped: the shell calls Pump() from every
// effEditIdle and effIdle, and the editor's window code from its event handling. Like a thread
// timer, each timer belongs to one thread (the one that set it, unless given): Pump() runs only
// the calling thread's timers, so hosts that drive instances from several GUI threads never have
// one thread tick another's clients. A due timer fires once per pump; periods missed between
// pumps are not made up (as timer messages coalesce).
// The millisecond clock is injectable, so tests drive time and pumps by hand.
// Any thread; ticks run on their timer's thread, outside the pump's lock.

#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillon::platform {

class TimerPump {
 public:
  using TimerId = std::uintptr_t;               // 0 names no timer
  using Clock = std::function<std::int64_t()>;  // monotonic milliseconds

  TimerPump();
  TimerPump(const TimerPump&) = delete;
  TimerPump& operator=(const TimerPump&) = delete;

  // The process-wide pump.
  static TimerPump& Instance();

  // Starts a timer of `owner` that calls `tick` every `intervalMs` (at least 1), first after one
  // interval.
  TimerId SetTimer(std::int32_t intervalMs, std::function<void()> tick,
                   std::thread::id owner = std::this_thread::get_id());
  // False when no such timer runs. Any thread.
  bool KillTimer(TimerId id);
  // Runs the calling thread's ticks that are due, in the order the timers were set; returns how
  // many ran. A tick may set or kill timers. A call made from inside a tick of the same thread
  // runs nothing.
  int Pump();

  // The calling thread's timers.
  bool HasTimers() const;
  // Milliseconds until the calling thread's next tick is due: 0 when one is due, -1 when none
  // of its timers runs.
  std::int64_t MillisecondsToNextTick() const;

  // Replaces the clock (an empty one restores the steady clock); running timers keep the time
  // they still had to wait.
  void SetClock(Clock clock);
  std::int64_t Now() const;

 private:
  struct Timer {
    TimerId id;
    std::thread::id owner;
    std::int32_t intervalMs;
    std::int64_t dueMs;
    std::function<void()> tick;
  };

  Timer* find(TimerId id);

  mutable std::mutex mutex_;
  Clock clock_;
  std::vector<Timer> timers_;
  std::vector<std::thread::id> pumping_;
  TimerId nextId_ = 1;
};

}  // namespace quillon::platform
