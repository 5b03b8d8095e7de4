/*
 * Keeps a list of timers that run only when their owning thread calls Pump. Pump notes the ids of
 * the caller's due timers under the mutex, then runs each tick with the mutex released, so a tick
 * can call SetTimer or KillTimer without deadlock. The clock is called with the mutex held, so an
 * injected clock must not call back into the pump.
 */
#include "platform/timer/TimerPump.h"

#include <algorithm>
#include <chrono>

namespace quillon::platform {

namespace {
std::int64_t steadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

TimerPump::TimerPump() : clock_(steadyMilliseconds) {}

TimerPump& TimerPump::Instance() {
  static TimerPump pump;
  return pump;
}

// Needs mutex_ held; the pointer is valid only until timers_ next changes.
TimerPump::Timer* TimerPump::find(TimerId id) {
  const auto it =
      std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
  return it == timers_.end() ? nullptr : &*it;
}

std::int64_t TimerPump::Now() const {
  const std::lock_guard lock(mutex_);
  return clock_();
}

TimerPump::TimerId TimerPump::SetTimer(std::int32_t intervalMs, std::function<void()> tick,
                                       std::thread::id owner) {
  const std::int32_t interval = std::max<std::int32_t>(intervalMs, 1);
  const std::lock_guard lock(mutex_);
  timers_.push_back(Timer{nextId_, owner, interval, clock_() + interval, std::move(tick)});
  return nextId_++;
}

bool TimerPump::KillTimer(TimerId id) {
  const std::lock_guard lock(mutex_);
  const auto it =
      std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

int TimerPump::Pump() {
  const std::thread::id self = std::this_thread::get_id();
  // Ids rather than pointers, because a tick may add or erase timers and so move the vector's
  // elements.
  std::vector<TimerId> due;
  std::int64_t now = 0;
  {
    const std::lock_guard lock(mutex_);
    if (std::find(pumping_.begin(), pumping_.end(), self) != pumping_.end()) return 0;
    pumping_.push_back(self);
    now = clock_();
    for (const Timer& t : timers_)
      if (t.owner == self && t.dueMs <= now) due.push_back(t.id);
  }
  // Leaves pumping_ by destructor, so a throwing tick cannot block this thread's later pumps.
  struct Busy {
    TimerPump& pump;
    std::thread::id self;
    ~Busy() {
      const std::lock_guard lock(pump.mutex_);
      pump.pumping_.erase(std::find(pump.pumping_.begin(), pump.pumping_.end(), self));
    }
  } busy{*this, self};
  int ran = 0;
  for (TimerId id : due) {
    std::function<void()> tick;
    {
      const std::lock_guard lock(mutex_);
      Timer* timer = find(id);
      if (!timer) continue;  // killed by an earlier tick
      // Keeps the original beat when on time: interval 10, due 100, now 105 gives 110. At now 137,
      // 110 has passed too, so the next is 147.
      timer->dueMs += timer->intervalMs;
      if (timer->dueMs <= now) timer->dueMs = now + timer->intervalMs;
      // A copy: the tick may kill its own timer.
      tick = timer->tick;
    }
    ++ran;
    tick();
  }
  return ran;
}

bool TimerPump::HasTimers() const {
  const std::thread::id self = std::this_thread::get_id();
  const std::lock_guard lock(mutex_);
  return std::any_of(timers_.begin(), timers_.end(),
                     [&](const Timer& t) { return t.owner == self; });
}

std::int64_t TimerPump::MillisecondsToNextTick() const {
  const std::thread::id self = std::this_thread::get_id();
  const std::lock_guard lock(mutex_);
  const Timer* next = nullptr;
  for (const Timer& t : timers_)
    if (t.owner == self && (next == nullptr || t.dueMs < next->dueMs)) next = &t;
  return next == nullptr ? -1 : std::max<std::int64_t>(next->dueMs - clock_(), 0);
}

void TimerPump::SetClock(Clock clock) {
  const std::lock_guard lock(mutex_);
  const std::int64_t before = clock_();
  clock_ = clock ? std::move(clock) : Clock(steadyMilliseconds);
  const std::int64_t after = clock_();
  // Shifts due times by the clocks' difference: due 1200 at 1000, switched to a clock reading 50,
  // becomes 250, still 200 away.
  for (Timer& t : timers_) t.dueMs += after - before;
}

}  // namespace quillon::platform
