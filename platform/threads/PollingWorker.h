#pragma once
// One process-wide worker thread for the jobs the audio thread hands off (file reads and writes,
// process starts): it calls every registered client's Poll about every kPollInterval, and at once
// when woken, while at least one client is registered, and exists only then. The audio thread
// only wakes the worker (Wake never blocks); a client's Poll takes what the audio thread left in
// a lock-free buffer of its own.
// Add, Remove and Poll run under one lock, so a client is never removed (or destroyed after its
// Remove) under a running Poll. Add and Remove from any thread but the audio thread, never from
// inside a Poll.

#include <chrono>
#include <atomic>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <thread>
#include <vector>

namespace quillon::platform {

class PollingWorker {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{5};
  // The thread's name, as debuggers and the kernel's per-thread counts show it.
  static constexpr const char* kThreadName = "quillon worker";

  class Client {
   public:
    virtual ~Client() = default;
    // Worker thread. False drops the client after this round.
    virtual bool Poll() = 0;
  };

  // The process-wide instance; its thread is joined when the library unloads.
  static PollingWorker& Instance();

  PollingWorker() = default;
  // A worker of another job: its own thread, named `name` (at most 15 characters), polling every
  // `interval`.
  PollingWorker(const char* name, std::chrono::milliseconds interval)
      : name_(name), interval_(interval) {}
  ~PollingWorker();
  PollingWorker(const PollingWorker&) = delete;
  PollingWorker& operator=(const PollingWorker&) = delete;

  // Registers the client once (again: nothing); the first client starts the thread.
  void Add(Client* client);
  // Waits while the client's Poll runs; the last client takes the thread with it.
  void Remove(Client* client);
  bool IsRegistered(const Client* client) const;
  // Any thread, the audio thread too: the next round starts now rather than at the interval.
  // Never blocks, allocates or locks, but the first wake of a round is a system call (a futex
  // wake): callers in real time wake only when the interval would be too late.
  void Wake();
  bool IsRunning() const;

 private:
  void Run(std::stop_token stop);
  // With the lock held.
  void StartThread();

  const char* name_ = kThreadName;
  std::chrono::milliseconds interval_ = kPollInterval;
  mutable std::mutex mutex_;
  std::counting_semaphore<> wake_{0};
  std::atomic<bool> wakePending_{false};
  std::vector<Client*> clients_;
  std::jthread thread_;
  bool threadEnded_ = false;  // the thread left its loop by itself (every client dropped)
};

}  // namespace quillon::platform
