#pragma once
// One process-wide worker thread for the jobs the audio thread hands off (file reads and writes,
// process starts; a take's writes and flushes have a worker of their own, TakeWorker.h, as a flush
// may wait seconds): it calls every registered client's Poll about every kPollInterval, and at once
// when woken, while at least one client is registered, and exists only then. The audio thread
// only wakes the worker (Wake never blocks); a client's Poll takes what the audio thread left in
// a lock-free buffer of its own.
// A client may tell how long it can wait for its next Poll (NextPoll): the worker sleeps for the
// least wait its clients want, and until woken when none wants one, so a worker with nothing to
// do costs no wake-ups.
// Poll runs without the worker's lock: Add and Remove of other clients never wait for it, and
// Remove waits only while the removed client's own Poll runs, so a client is never removed (or
// destroyed after its Remove) under a running Poll. One thread at a time polls: a thread starts
// only once the one before it has left its loop, though its last client goes on one thread while
// another adds one. Add and Remove from any thread but the audio thread, never from inside a Poll
// of the same worker.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <thread>
#include <vector>

namespace quillon::platform {

class PollingWorker {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{5};
  // A client's NextPoll when it wants no Poll until something wakes the worker.
  static constexpr std::chrono::milliseconds kUntilWoken = std::chrono::milliseconds::max();
  // The thread's name, as debuggers and the kernel's per-thread counts show it.
  static constexpr const char* kThreadName = "quillon worker";

  class Client {
   public:
    virtual ~Client() = default;
    // Worker thread. False drops the client after this round.
    virtual bool Poll() = 0;
    // Worker thread, right after a Poll that kept the client: the longest it may wait for the next
    // one (kUntilWoken: until Wake or Add), given the worker's interval. By default, that interval.
    virtual std::chrono::milliseconds NextPoll(std::chrono::milliseconds interval) {
      return interval;
    }
  };

  // The process-wide instance; its thread is joined when the library unloads.
  static PollingWorker& Instance();
  // The worker whose thread calls; null on any other thread.
  static const PollingWorker* Current();

  PollingWorker() = default;
  // A worker of another job: its own thread, named `name` (at most 15 characters), polling every
  // `interval`.
  PollingWorker(const char* name, std::chrono::milliseconds interval)
      : name_(name), interval_(interval) {}
  ~PollingWorker();
  PollingWorker(const PollingWorker&) = delete;
  PollingWorker& operator=(const PollingWorker&) = delete;

  // Registers the client once (again: nothing) and polls it in the next round; the first client
  // starts the thread.
  void Add(Client* client);
  // Waits while the client's Poll runs; from its return no Poll of it starts. The last client
  // takes the thread with it (unless an Add meanwhile keeps it).
  void Remove(Client* client);
  bool IsRegistered(const Client* client) const;
  // Any thread, the audio thread too: the next round starts now rather than after the wait.
  // Never blocks, allocates or locks, but the first wake of a round is a system call (a futex
  // wake): callers in real time wake only when the wait would be too long.
  void Wake();
  // Any thread, the audio thread too: Wake, only while the worker sleeps until woken (no client
  // wanted a Poll), so that no call is made while it will poll by itself. Call it after making
  // the work the client's NextPoll looks at visible: the worker asks its clients once more after
  // it announced that sleep, so that either it sees the work or this call sees the sleep.
  void WakeIfAsleep();
  bool IsRunning() const;

 private:
  void Run(std::stop_token stop);
  // One call of every client registered when it begins; answers the least wait they want.
  std::chrono::milliseconds RunRound();
  // The least wait the registered clients want now.
  std::chrono::milliseconds NextPolls();
  // Worker thread: sleeps `wait`, or until woken.
  void Sleep(std::chrono::milliseconds wait);
  // Worker thread: leaves the loop for good, with `onlyWithoutClients` only when no client is
  // left (else false).
  bool LeaveLoop(bool onlyWithoutClients);
  // With the lock held, no thread in the loop and none left to join.
  void StartThread();

  const char* name_ = kThreadName;
  std::chrono::milliseconds interval_ = kPollInterval;
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // a Poll ended, a client came, the thread left its loop
  std::counting_semaphore<> wake_{0};
  std::atomic<bool> wakePending_{false};
  std::atomic<bool> asleep_{false};  // sleeping until woken
  std::vector<Client*> clients_;
  std::vector<Client*> round_;  // the thread in the loop: the clients of the round it runs
  Client* polling_ = nullptr;   // with the lock: the client whose Poll runs
  std::jthread thread_;
  bool threadActive_ = false;  // with the lock: a thread is in the loop (or about to enter it)
};

}  // namespace quillon::platform
