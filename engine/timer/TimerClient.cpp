#include "engine/timer/TimerClient.h"

#include <algorithm>

namespace quillon {

namespace {
// Clients destroyed after the manager at process exit have nothing to leave.
bool managerGone = false;
}  // namespace

TimerClient::~TimerClient() {
  if (!managerGone) TimerManager::Instance().Remove(this);
}

void TimerClient::StartTimer() { TimerManager::Instance().Add(this); }
void TimerClient::StopTimer() { TimerManager::Instance().Remove(this); }
void TimerClient::SetInterval(std::int32_t milliseconds) { TimerManager::Instance().SetInterval(milliseconds); }

TimerManager& TimerManager::Instance() {
  static TimerManager manager(platform::TimerPump::Instance());
  return manager;
}

TimerManager::TimerManager(platform::TimerPump& pump) : pump_(pump) {}

TimerManager::~TimerManager() {
  kill();
  managerGone = true;
}

void TimerManager::start() {
  kill();
  timerId_ = pump_.SetTimer(intervalMs_, [] { TimerManager::Instance().Tick(); });
}

void TimerManager::kill() {
  if (timerId_ != 0) pump_.KillTimer(timerId_);
  timerId_ = 0;
}

bool TimerManager::IsRegistered(const TimerClient* client) const {
  return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

void TimerManager::Add(TimerClient* client) {
  if (IsRegistered(client)) return;
  clients_.push_back(client);
  if (clients_.size() == 1) start();
}

void TimerManager::Remove(TimerClient* client) {
  const auto it = std::find(clients_.begin(), clients_.end(), client);
  if (it == clients_.end()) return;
  clients_.erase(it);
  if (clients_.empty()) kill();
}

void TimerManager::Tick() {
  // Over a copy: a tick may add or remove clients, or destroy one (which removes it).
  const std::vector<TimerClient*> snapshot = clients_;
  for (TimerClient* client : snapshot) {
    if (!IsRegistered(client)) continue;
    if (!client->OnTimerTick()) Remove(client);
  }
}

void TimerManager::SetInterval(std::int32_t milliseconds) {
  intervalMs_ = milliseconds;
  if (IsRunning()) start();
}

}  // namespace quillon
