#pragma once
// The observer pair. A subject (Notifier) keeps its observers (Notifiable) in attach order and
// calls each with a numbered notification; either side may go away first. Code 8 means the
// subject is being destroyed: the observer must forget it (and normally detaches itself); an
// observer that does not is detached by the subject after the call, so teardown always ends.
// Observers are called on the thread that notifies; both sides belong to one thread.

#include <cstdint>
#include <vector>

namespace quillon {

class Notifier;

class Notifiable {
 public:
  Notifiable() = default;
  Notifiable(const Notifiable&) = delete;
  Notifiable& operator=(const Notifiable&) = delete;
  // Detaches from every subject it is attached to.
  virtual ~Notifiable();
  virtual void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) = 0;

 private:
  friend class Notifier;
  std::vector<Notifier*> subjects_;
};

class Notifier {
 public:
  static constexpr std::int32_t kDestroyed = 8;

  Notifier() = default;
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  // DetachAll(kDestroyed).
  virtual ~Notifier();

  // Attaching an observer that is already attached changes nothing.
  void Attach(Notifiable* observer);
  void Detach(Notifiable* observer);
  bool IsAttached(const Notifiable* observer) const;
  std::size_t ObserverCount() const { return clients_.size(); }

  // Calls every observer in attach order; observers should not detach during it.
  void Notify(std::int32_t code, std::int32_t data);
  // The same over a copy of the list, skipping observers detached meanwhile: for notifications
  // whose handlers may detach.
  void NotifySafely(std::int32_t code, std::int32_t data);
  // While observers remain, the last one gets (code, 0) and is detached if it did not detach.
  void DetachAll(std::int32_t code);

 private:
  std::vector<Notifiable*> clients_;
};

}  // namespace quillon
