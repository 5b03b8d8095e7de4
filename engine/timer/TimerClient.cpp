/*
 * Keeps one list of clients, each tied to a thread, and one pump timer for each thread that has
 * clients. The pump calls Tick, which ticks the clients of its own thread one by one. One mutex
 * guards both lists and the interval, but it is released around OnTimerTick, and the entry's
 * ticking flag stands in for it there. Removal from another thread waits on that flag through
 * tickEnded_.
 */
#include "engine/timer/TimerClient.h"

#include <algorithm>
#include <atomic>

namespace quillon {

namespace {
// Clients destroyed after the manager at process exit have nothing to leave.
std::atomic<bool> managerGone{false};
}  // namespace

TimerClient::~TimerClient() {
  // Once the manager's destructor has run, Instance() would hand out a destroyed object, so the
  // flag is checked first.
  if (!managerGone.load()) TimerManager::Instance().Remove(this);
}

void TimerClient::StartTimer() { TimerManager::Instance().Add(this); }
void TimerClient::StopTimer() { TimerManager::Instance().Remove(this); }
void TimerClient::SetInterval(std::int32_t milliseconds) {
  TimerManager::Instance().SetInterval(milliseconds);
}

TimerManager& TimerManager::Instance() {
  static TimerManager manager(platform::TimerPump::Instance());
  return manager;
}

TimerManager::TimerManager(platform::TimerPump& pump) : pump_(pump) {}

TimerManager::~TimerManager() {
  for (const ThreadTimer& timer : timers_) pump_.KillTimer(timer.id);
  managerGone.store(true);
}

std::vector<TimerManager::Entry>::iterator TimerManager::find(const TimerClient* client) {
  return std::find_if(clients_.begin(), clients_.end(),
                      [client](const Entry& e) { return e.client == client; });
}

// Runs with mutex_ held, so SetTimer must not call the callback before it returns: Tick locks the
// same mutex.
void TimerManager::startFor(std::thread::id thread) {
  const bool running = std::any_of(timers_.begin(), timers_.end(),
                                   [&](const ThreadTimer& t) { return t.thread == thread; });
  if (!running)
    timers_.push_back({thread, pump_.SetTimer(
                                   intervalMs_, [] { TimerManager::Instance().Tick(); }, thread)});
}

// The leaving client must already be out of clients_, or its own entry would keep the timer alive.
void TimerManager::killIfIdle(std::thread::id thread) {
  if (std::any_of(clients_.begin(), clients_.end(),
                  [&](const Entry& e) { return e.thread == thread; }))
    return;
  const auto timer = std::find_if(timers_.begin(), timers_.end(),
                                  [&](const ThreadTimer& t) { return t.thread == thread; });
  if (timer == timers_.end()) return;
  pump_.KillTimer(timer->id);
  timers_.erase(timer);
}

// Waits while another thread ticks the client; a client may leave from inside its own tick.
void TimerManager::erase(std::unique_lock<std::mutex>& lock, const TimerClient* client) {
  const std::thread::id self = std::this_thread::get_id();
  // The wait releases the lock and the list may change meanwhile, so each check looks the client
  // up afresh. On the client's own thread it passes at once; otherwise a client leaving from its
  // own tick would wait for itself.
  tickEnded_.wait(lock, [&] {
    const auto it = find(client);
    return it == clients_.end() || !it->ticking || it->thread == self;
  });
  const auto it = find(client);
  if (it == clients_.end()) return;
  const std::thread::id thread = it->thread;
  clients_.erase(it);
  killIfIdle(thread);
}

bool TimerManager::IsRegistered(const TimerClient* client) const {
  const std::lock_guard lock(mutex_);
  return std::any_of(clients_.begin(), clients_.end(),
                     [client](const Entry& e) { return e.client == client; });
}

void TimerManager::Add(TimerClient* client) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(mutex_);
  const auto it = find(client);
  if (it != clients_.end() && it->thread == self) return;
  // This may wait, and it invalidates `it`. It returns with the lock held, so no other thread can
  // register the client again before the push_back below.
  if (it != clients_.end()) erase(lock, client);
  clients_.push_back({client, self});
  startFor(self);
}

void TimerManager::Remove(TimerClient* client) {
  std::unique_lock lock(mutex_);
  erase(lock, client);
}

void TimerManager::Tick() {
  const std::thread::id self = std::this_thread::get_id();
  // Over a copy: a tick may add or remove clients, or destroy one (which removes it).
  std::vector<TimerClient*> snapshot;
  {
    const std::lock_guard lock(mutex_);
    for (const Entry& e : clients_)
      if (e.thread == self) snapshot.push_back(e.client);
  }
  for (TimerClient* client : snapshot) {
    {
      const std::lock_guard lock(mutex_);
      // An earlier client's tick may have removed or destroyed this one, or another thread may
      // have taken it over. Until an entry is found the pointer is only compared, not followed.
      const auto it = find(client);
      if (it == clients_.end() || it->thread != self) continue;
      it->ticking = true;
    }
    // Called without the lock, so the tick may itself start or stop clients or set the interval.
    const bool keep = client->OnTimerTick();
    std::unique_lock lock(mutex_);
    // Looked up again because the vector may have changed during the tick, which makes older
    // iterators invalid.
    const auto it = find(client);
    if (it == clients_.end()) continue;  // left during its own tick
    it->ticking = false;
    tickEnded_.notify_all();
    // The lock has been held since before the notification, and erase does not wait on this
    // thread, so a woken remover finds the entry already gone.
    if (!keep) erase(lock, client);
  }
}

void TimerManager::SetInterval(std::int32_t milliseconds) {
  const std::lock_guard lock(mutex_);
  intervalMs_ = milliseconds;
  for (ThreadTimer& timer : timers_) {
    // Only the id changes; it must be stored, as a later KillTimer needs the new one.
    pump_.KillTimer(timer.id);
    timer.id = pump_.SetTimer(
        intervalMs_, [] { TimerManager::Instance().Tick(); }, timer.thread);
  }
}

std::int32_t TimerManager::IntervalMs() const {
  const std::lock_guard lock(mutex_);
  return intervalMs_;
}

bool TimerManager::IsRunning() const {
  const std::lock_guard lock(mutex_);
  return !timers_.empty();
}

std::size_t TimerManager::ClientCount() const {
  const std::lock_guard lock(mutex_);
  return clients_.size();
}

}  // namespace quillon
