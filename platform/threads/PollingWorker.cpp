#include "platform/threads/PollingWorker.h"

#include <pthread.h>

#include <algorithm>

namespace quillon::platform {

namespace {
thread_local const PollingWorker* currentWorker = nullptr;
}  // namespace

PollingWorker& PollingWorker::Instance() {
  static PollingWorker worker;
  return worker;
}

const PollingWorker* PollingWorker::Current() { return currentWorker; }

PollingWorker::~PollingWorker() {
  std::jthread thread;
  {
    const std::lock_guard lock(mutex_);
    thread = std::move(thread_);
  }
  thread.request_stop();
  wake_.release();
}  // joined here

void PollingWorker::Add(Client* client) {
  {
    const std::lock_guard lock(mutex_);
    if (std::find(clients_.begin(), clients_.end(), client) != clients_.end()) return;
    clients_.push_back(client);
    // A new thread polls it first thing.
    if (clients_.size() == 1 && StartThread()) return;
  }
  // A worker asleep until woken polls the newcomer now.
  Wake();
}

bool PollingWorker::StartThread() {
  // A thread that ended by itself has released the lock for good: its join is immediate.
  if (thread_.joinable() && threadEnded_) thread_ = std::jthread();
  if (thread_.joinable()) return false;
  threadEnded_ = false;
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  return true;
}

void PollingWorker::Remove(Client* client) {
  std::jthread ending;
  {
    std::unique_lock lock(mutex_);
    pollEnded_.wait(lock, [&] { return polling_ != client; });
    std::erase(clients_, client);
    if (!clients_.empty()) return;
    ending = std::move(thread_);
    ending.request_stop();
  }
  if (ending.joinable()) wake_.release();
}  // joined here, outside the lock the thread needs to see the stop

void PollingWorker::Wake() {
  // A wake already asked for costs a read, not a write to the line the worker shares.
  if (wakePending_.load(std::memory_order_relaxed)) return;
  if (!wakePending_.exchange(true, std::memory_order_acq_rel)) wake_.release();
}

// Both sides exchange the mark: whichever comes second sees the other's work, or its sleep.
void PollingWorker::WakeIfAsleep() {
  if (asleep_.exchange(false, std::memory_order_acq_rel)) Wake();
}

bool PollingWorker::IsRegistered(const Client* client) const {
  const std::lock_guard lock(mutex_);
  return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

bool PollingWorker::IsRunning() const {
  const std::lock_guard lock(mutex_);
  return thread_.joinable() && !threadEnded_;
}

std::chrono::milliseconds PollingWorker::RunRound() {
  {
    const std::lock_guard lock(mutex_);
    round_ = clients_;
  }
  std::chrono::milliseconds wait = kUntilWoken;
  for (Client* client : round_) {
    {
      const std::lock_guard lock(mutex_);
      if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) continue;
      polling_ = client;
    }
    const bool keep = client->Poll();
    if (keep) wait = std::min(wait, client->NextPoll(interval_));
    {
      const std::lock_guard lock(mutex_);
      polling_ = nullptr;
      if (!keep) std::erase(clients_, client);
    }
    pollEnded_.notify_all();
  }
  return wait;
}

std::chrono::milliseconds PollingWorker::NextPolls() {
  const std::lock_guard lock(mutex_);  // no client leaves meanwhile
  std::chrono::milliseconds wait = kUntilWoken;
  for (Client* client : clients_) wait = std::min(wait, client->NextPoll(interval_));
  return wait;
}

void PollingWorker::Sleep(std::chrono::milliseconds wait) {
  if (wait != kUntilWoken) {
    (void)wake_.try_acquire_for(wait);
    return;
  }
  // Announced before the clients are asked again: work made visible before a WakeIfAsleep that
  // found no sleep is seen here.
  asleep_.exchange(true, std::memory_order_acq_rel);
  wait = NextPolls();
  if (wait == kUntilWoken)
    wake_.acquire();
  else
    (void)wake_.try_acquire_for(wait);
  asleep_.store(false, std::memory_order_relaxed);
}

void PollingWorker::Run(std::stop_token stop) {
  pthread_setname_np(pthread_self(), name_);
  currentWorker = this;
  while (!stop.stop_requested()) {
    // This round serves every wake so far: none is left to cut the next sleep short. The mark
    // goes after: a wake between the two is kept for the sleep, never lost.
    while (wake_.try_acquire()) {
    }
    wakePending_.store(false, std::memory_order_release);
    const std::chrono::milliseconds wait = RunRound();
    {
      const std::lock_guard lock(mutex_);
      if (clients_.empty()) {
        threadEnded_ = true;
        return;
      }
    }
    // A stop asked for since the loop's test may have had its wake taken above.
    if (stop.stop_requested()) return;
    Sleep(wait);
  }
}

}  // namespace quillon::platform
