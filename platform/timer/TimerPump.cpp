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

TimerPump::Timer* TimerPump::find(TimerId id) {
  const auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
  return it == timers_.end() ? nullptr : &*it;
}

TimerPump::TimerId TimerPump::SetTimer(std::int32_t intervalMs, std::function<void()> tick) {
  const std::int32_t interval = std::max<std::int32_t>(intervalMs, 1);
  timers_.push_back(Timer{nextId_, interval, Now() + interval, std::move(tick)});
  return nextId_++;
}

bool TimerPump::KillTimer(TimerId id) {
  const auto it = std::find_if(timers_.begin(), timers_.end(), [id](const Timer& t) { return t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

int TimerPump::Pump() {
  if (pumping_) return 0;
  pumping_ = true;
  struct Busy {
    bool& flag;
    ~Busy() { flag = false; }
  } busy{pumping_};
  const std::int64_t now = Now();
  std::vector<TimerId> due;
  for (const Timer& t : timers_)
    if (t.dueMs <= now) due.push_back(t.id);
  int ran = 0;
  for (TimerId id : due) {
    Timer* timer = find(id);
    if (!timer) continue;  // killed by an earlier tick
    timer->dueMs += timer->intervalMs;
    if (timer->dueMs <= now) timer->dueMs = now + timer->intervalMs;
    // A copy: the tick may kill its own timer.
    const std::function<void()> tick = timer->tick;
    ++ran;
    tick();
  }
  return ran;
}

std::int64_t TimerPump::MillisecondsToNextTick() const {
  if (timers_.empty()) return -1;
  std::int64_t next = timers_.front().dueMs;
  for (const Timer& t : timers_) next = std::min(next, t.dueMs);
  return std::max<std::int64_t>(next - Now(), 0);
}

void TimerPump::SetClock(Clock clock) {
  const std::int64_t before = Now();
  clock_ = clock ? std::move(clock) : Clock(steadyMilliseconds);
  const std::int64_t after = Now();
  for (Timer& t : timers_) t.dueMs += after - before;
}

}  // namespace quillon::platform
