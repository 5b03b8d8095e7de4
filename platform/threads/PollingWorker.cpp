#include "platform/threads/PollingWorker.h"

#include <pthread.h>

#include <algorithm>

namespace quillon::platform {

PollingWorker& PollingWorker::Instance() {
  static PollingWorker worker;
  return worker;
}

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
  const std::lock_guard lock(mutex_);
  if (std::find(clients_.begin(), clients_.end(), client) != clients_.end()) return;
  clients_.push_back(client);
  if (clients_.size() == 1) StartThread();
}

void PollingWorker::StartThread() {
  // A thread that ended by itself has released the lock for good: its join is immediate.
  if (thread_.joinable() && threadEnded_) thread_ = std::jthread();
  if (thread_.joinable()) return;
  threadEnded_ = false;
  thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void PollingWorker::Remove(Client* client) {
  std::jthread ending;
  {
    const std::lock_guard lock(mutex_);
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

bool PollingWorker::IsRegistered(const Client* client) const {
  const std::lock_guard lock(mutex_);
  return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

bool PollingWorker::IsRunning() const {
  const std::lock_guard lock(mutex_);
  return thread_.joinable() && !threadEnded_;
}

void PollingWorker::Run(std::stop_token stop) {
  pthread_setname_np(pthread_self(), name_);
  while (!stop.stop_requested()) {
    {
      const std::lock_guard lock(mutex_);
      wakePending_.store(false, std::memory_order_release);
      std::erase_if(clients_, [](Client* c) { return !c->Poll(); });
      if (clients_.empty()) {
        threadEnded_ = true;
        return;
      }
    }
    (void)wake_.try_acquire_for(interval_);
  }
}

}  // namespace quillon::platform
