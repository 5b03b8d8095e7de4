#pragma once
// One shared GUI timer interval for every timer client of the process, so that several plug-in
// instances in one host add one timer per GUI thread, not one each. A client belongs to the
// thread that started it (StartTimer from another thread moves it there) and is ticked only by
// pumps of that thread, so instances driven from different GUI threads never tick or destroy one
// another's clients. A thread's timer runs exactly while it has clients: its first client starts
// it, the Remove or failed tick that empties its list kills it. The interval is 50 ms until
// someone sets it (the application sets 24 ms).
// Any thread. StopTimer (and the destructor) waits while another thread is inside the client's
// tick, so a client is never destroyed under a running tick.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/timer/TimerPump.h"

namespace quillon {

class TimerClient {
 public:
  virtual ~TimerClient();  // leaves the shared timer
  // False asks to be dropped from the timer.
  virtual bool OnTimerTick() = 0;

  // Joins the timer of the calling thread (leaving another thread's).
  void StartTimer();
  void StopTimer();
  // Sets the shared interval; running timers restart with it.
  void SetInterval(std::int32_t milliseconds);
};

class TimerManager {
 public:
  static constexpr std::int32_t kDefaultIntervalMs = 50;

  // The process-wide instance, made on first use.
  static TimerManager& Instance();

  // Registers the client with the calling thread; the thread's first client starts its timer.
  void Add(TimerClient* client);
  // A thread's last client takes its timer with it.
  void Remove(TimerClient* client);
  // Calls the calling thread's clients in registration order; one answering false is removed.
  void Tick();
  void SetInterval(std::int32_t milliseconds);

  std::int32_t IntervalMs() const;
  // A timer runs for some thread.
  bool IsRunning() const;
  bool IsRegistered(const TimerClient* client) const;
  std::size_t ClientCount() const;

 private:
  struct Entry {
    TimerClient* client;
    std::thread::id thread;
    bool ticking = false;
  };
  struct ThreadTimer {
    std::thread::id thread;
    platform::TimerPump::TimerId id;
  };

  explicit TimerManager(platform::TimerPump& pump);
  ~TimerManager();
  // With the lock held.
  std::vector<Entry>::iterator find(const TimerClient* client);
  void startFor(std::thread::id thread);
  void killIfIdle(std::thread::id thread);
  void erase(std::unique_lock<std::mutex>& lock, const TimerClient* client);

  platform::TimerPump& pump_;
  mutable std::mutex mutex_;
  std::condition_variable tickEnded_;
  std::int32_t intervalMs_ = kDefaultIntervalMs;
  std::vector<Entry> clients_;
  std::vector<ThreadTimer> timers_;
};

}  // namespace quillon
