#pragma once
// One shared GUI timer for every timer client of the process, so that several plug-in
// instances in one host add one timer, not one each. The timer runs exactly while clients are
// registered: the first Add starts it, the Remove or failed tick that empties the list kills it.
// The interval is 50 ms until someone sets it (the application sets 24 ms).
// GUI thread only: the timer is pumped by that thread (platform/timer/TimerPump.h).

#include <cstdint>
#include <vector>

#include "platform/timer/TimerPump.h"

namespace quillon {

class TimerClient {
 public:
  virtual ~TimerClient();  // leaves the shared timer
  // False asks to be dropped from the timer.
  virtual bool OnTimerTick() = 0;

  void StartTimer();
  void StopTimer();
  // Sets the shared interval; a running timer restarts with it.
  void SetInterval(std::int32_t milliseconds);
};

class TimerManager {
 public:
  static constexpr std::int32_t kDefaultIntervalMs = 50;

  // The process-wide instance, made on first use.
  static TimerManager& Instance();

  // Nothing when already registered; the first client starts the timer.
  void Add(TimerClient* client);
  // The last client's removal kills the timer.
  void Remove(TimerClient* client);
  // Calls each client in registration order; one answering false is removed at once.
  void Tick();
  void SetInterval(std::int32_t milliseconds);

  std::int32_t IntervalMs() const { return intervalMs_; }
  bool IsRunning() const { return timerId_ != 0; }
  bool IsRegistered(const TimerClient* client) const;
  std::size_t ClientCount() const { return clients_.size(); }

 private:
  explicit TimerManager(platform::TimerPump& pump);
  ~TimerManager();
  void start();
  void kill();

  platform::TimerPump& pump_;
  std::int32_t intervalMs_ = kDefaultIntervalMs;
  std::vector<TimerClient*> clients_;
  platform::TimerPump::TimerId timerId_ = 0;
};

}  // namespace quillon
