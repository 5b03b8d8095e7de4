#pragma once
// One process-wide worker thread for the jobs the audio thread hands off (file writes, process
// starts): it calls every registered client's Poll about every kPollInterval while at least one
// client is registered, and exists only then. The audio thread never talks to the worker: a
// client's Poll takes what the audio thread left in a lock-free buffer of its own.
// Add, Remove and Poll run under one lock, so a client is never removed (or destroyed after its
// Remove) under a running Poll. Add and Remove from any thread but the audio thread, never from
// inside a Poll.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace quillon::platform {

class PollingWorker {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{5};

  class Client {
   public:
    virtual ~Client() = default;
    // Worker thread. False drops the client after this round.
    virtual bool Poll() = 0;
  };

  // The process-wide instance; its thread is joined when the library unloads.
  static PollingWorker& Instance();

  PollingWorker() = default;
  ~PollingWorker();
  PollingWorker(const PollingWorker&) = delete;
  PollingWorker& operator=(const PollingWorker&) = delete;

  // Registers the client once (again: nothing); the first client starts the thread.
  void Add(Client* client);
  // Waits while the client's Poll runs; the last client takes the thread with it.
  void Remove(Client* client);
  bool IsRegistered(const Client* client) const;
  bool IsRunning() const;

 private:
  void Run(std::stop_token stop);
  // With the lock held.
  void StartThread();

  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::vector<Client*> clients_;
  std::jthread thread_;
  bool threadEnded_ = false;  // the thread left its loop by itself (every client dropped)
};

}  // namespace quillon::platform
