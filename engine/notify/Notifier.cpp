#include "engine/notify/Notifier.h"

#include <algorithm>

namespace quillon {

namespace {
template <typename T>
void eraseValue(std::vector<T*>& list, const T* value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}
}  // namespace

Notifiable::~Notifiable() {
  // Detach() edits subjects_, so walk from the back.
  while (!subjects_.empty()) subjects_.back()->Detach(this);
}

Notifier::~Notifier() { DetachAll(kDestroyed); }

void Notifier::Attach(Notifiable* observer) {
  if (!observer || IsAttached(observer)) return;
  clients_.push_back(observer);
  observer->subjects_.push_back(this);
}

void Notifier::Detach(Notifiable* observer) {
  if (!IsAttached(observer)) return;
  eraseValue(clients_, observer);
  eraseValue(observer->subjects_, static_cast<const Notifier*>(this));
}

bool Notifier::IsAttached(const Notifiable* observer) const {
  return std::find(clients_.begin(), clients_.end(), observer) != clients_.end();
}

void Notifier::Notify(std::int32_t code, std::int32_t data) {
  // By index: an observer that detaches anyway cannot make the walk read freed memory.
  for (std::size_t i = 0; i < clients_.size(); ++i) clients_[i]->OnNotify(this, code, data);
}

void Notifier::NotifySafely(std::int32_t code, std::int32_t data) {
  const std::vector<Notifiable*> snapshot = clients_;
  for (Notifiable* observer : snapshot)
    if (IsAttached(observer)) observer->OnNotify(this, code, data);
}

void Notifier::DetachAll(std::int32_t code) {
  while (!clients_.empty()) {
    Notifiable* last = clients_.back();
    last->OnNotify(this, code, 0);
    // Compares the pointer only: the observer may have deleted itself.
    if (IsAttached(last)) Detach(last);
  }
}

}  // namespace quillon
