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
  std::jthread ended;
  {
    const std::lock_guard lock(mutex_);
    if (std::find(clients_.begin(), clients_.end(), client) != clients_.end()) return;
    clients_.push_back(client);
    // A Remove that waits for the thread to end sees that it serves on.
    changed_.notify_all();
    if (!threadActive_) {
      // The thread left its loop for good: a new one polls the newcomer first thing.
      ended = std::move(thread_);
      StartThread();
      return;
    }
  }
  // A worker asleep until woken polls the newcomer now.
  Wake();
}  // a thread that left its loop is joined here, at once

void PollingWorker::StartThread() {
  threadActive_ = true;
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void PollingWorker::Remove(Client* client) {
  std::jthread ended;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return polling_ != client; });
    std::erase(clients_, client);
    if (!clients_.empty()) return;
    // The last client: the thread ends after the round it runs, unless a newcomer keeps it.
    Wake();
    changed_.wait(lock, [&] { return !threadActive_ || !clients_.empty(); });
    if (!clients_.empty()) return;
    ended = std::move(thread_);
  }
}  // joined here, outside the lock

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
  return threadActive_;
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
    changed_.notify_all();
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
    // Decided with the lock: an Add after this starts a new thread, one before it is polled here.
    if (LeaveLoop(true)) return;
    // A stop asked for since the loop's test may have had its wake taken above.
    if (stop.stop_requested()) break;
    Sleep(wait);
  }
  LeaveLoop(false);
}

bool PollingWorker::LeaveLoop(bool onlyWithoutClients) {
  const std::lock_guard lock(mutex_);
  if (onlyWithoutClients && !clients_.empty()) return false;
  threadActive_ = false;
  changed_.notify_all();
  return true;
}

}  // namespace quillon::platform
