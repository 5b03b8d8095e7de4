#include "platform/threads/TakeEnds.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quillon::platform::take_ends {
namespace {

constexpr std::chrono::milliseconds kPoll{5};

// A take handed over, and the instance it was handed over for.
struct Kept {
  std::unique_ptr<EndingTake> take;
  const void* owner;
};

class Endings {
 public:
  // As the library leaves the process: whether every take has ended (and gone).
  bool WaitForAll() {
    std::unique_lock lock(mutex_);
    WaitUntil(lock, std::chrono::steady_clock::now() + kLongestWait,
              [](const Kept&) { return true; });
    std::vector<Kept> ended = TakeEnded();
    // Still at work on a disk that never answered: its thread keeps it.
    const bool allEnded = endings_.empty();
    for (Kept& ending : endings_) static_cast<void>(ending.take.release());
    endings_.clear();
    lock.unlock();
    return allEnded;
  }

  void Adopt(std::unique_ptr<EndingTake> take, const void* owner) {
    std::vector<Kept> ended;
    const std::lock_guard lock(mutex_);
    ended = TakeEnded();
    endings_.push_back({std::move(take), owner});
  }  // the ended ones are deleted (their threads joined) here, after the lock

  bool FirstForItsName(const EndingTake* take) {
    const std::lock_guard lock(mutex_);
    for (const Kept& ending : endings_) {
      if (ending.take.get() == take) return true;
      if (ending.take->Target() == take->Target() && !ending.take->Ended()) return false;
    }
    return true;
  }

  bool Holds(const std::filesystem::path& target) {
    const std::lock_guard lock(mutex_);
    return std::any_of(endings_.begin(), endings_.end(),
                       [&](const Kept& e) { return e.take->Target() == target; });
  }

  void WaitFor(const void* owner) {
    std::unique_lock lock(mutex_);
    WaitUntil(lock, std::chrono::steady_clock::now() + kLongestWait,
              [owner](const Kept& ending) { return ending.owner == owner; });
    std::vector<Kept> ended = TakeEnded();
    lock.unlock();
  }

 private:
  // With the lock: the ended takes, out of the list.
  std::vector<Kept> TakeEnded() {
    std::vector<Kept> ended;
    for (auto it = endings_.begin(); it != endings_.end();) {
      if (it->take->Ended()) {
        ended.push_back(std::move(*it));
        it = endings_.erase(it);
      } else {
        ++it;
      }
    }
    return ended;
  }

  template <typename Which>
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline,
                 Which which) {
    const auto ending = [&] {
      return std::any_of(endings_.begin(), endings_.end(),
                         [&](const Kept& e) { return which(e) && !e.take->Ended(); });
    };
    // The takes' threads tell no one: their end is looked at every few milliseconds.
    while (ending() && std::chrono::steady_clock::now() < deadline) {
      lock.unlock();
      std::this_thread::sleep_for(kPoll);
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::vector<Kept> endings_;
};

// The registry: made with the first use, it goes as the library leaves the process, once every
// take kept has ended; one a take's thread left at work may still ask stays with that thread.
// Null before its first use and once gone.
constinit std::atomic<Endings*> registry{nullptr};
// Set as the library leaves: no registry is made again.
constinit std::atomic<bool> leaving{false};

class Registry {
 public:
  Registry() { registry.store(new Endings); }
  ~Registry() {
    leaving.store(true);
    Endings* endings = registry.load();
    if (!endings->WaitForAll()) return;
    registry.store(nullptr);
    delete endings;
  }
};

Endings* All() {
  if (leaving.load()) return registry.load();
  static Registry made;
  return registry.load();
}

}  // namespace

void Prepare() { All(); }

void Adopt(std::unique_ptr<EndingTake> take, const void* owner) {
  // Handed over once the registry is gone: it ends here, its thread joined.
  if (Endings* endings = All()) endings->Adopt(std::move(take), owner);
}

bool FirstForItsName(const EndingTake* take) {
  Endings* endings = All();
  return endings == nullptr || endings->FirstForItsName(take);
}

bool Kept(const std::filesystem::path& target) {
  Endings* endings = All();
  return endings != nullptr && endings->Holds(target);
}

void WaitFor(const void* owner) {
  if (Endings* endings = All()) endings->WaitFor(owner);
}

}  // namespace quillon::platform::take_ends
