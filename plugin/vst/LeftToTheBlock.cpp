#include "plugin/vst/LeftToTheBlock.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

#include "platform/threads/TakeEnds.h"

namespace quillon {
namespace {

struct Left {
  std::unique_ptr<vst2::AudioEffect> object;
  std::function<bool()> letGo;
};

// The objects left to their blocks, and the thread that deletes them once let go. Made at the
// first Leave, so it goes before what was made earlier, as the library leaves the process.
class LeftObjects {
 public:
  ~LeftObjects() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
    const auto deadline = std::chrono::steady_clock::now() + LeftToTheBlock::kLongestWaitAtUnload;
    for (Left& left : left_) {
      while (!left.letGo() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      // Deleted here, its takes finished, unless its block still runs in it.
      if (!left.letGo()) static_cast<void>(left.object.release());
      left.object.reset();
    }
  }

  void Add(Left left) {
    const std::lock_guard lock(mutex_);
    left_.push_back(std::move(left));
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    changed_.notify_all();
  }

 private:
  void Run(std::stop_token stop) {
    pthread_setname_np(pthread_self(), LeftToTheBlock::kThreadName);
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      if (left_.empty()) {
        changed_.wait(lock, stop, [&] { return !left_.empty(); });
        continue;
      }
      std::vector<Left> done;
      for (auto it = left_.begin(); it != left_.end();) {
        if (it->letGo()) {
          done.push_back(std::move(*it));
          it = left_.erase(it);
        } else {
          ++it;
        }
      }
      // Deleted without the lock: a close there may take its time (a take's last flush).
      lock.unlock();
      done.clear();
      lock.lock();
      changed_.wait_for(lock, stop, LeftToTheBlock::kPollInterval, [] { return false; });
    }
  }

  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::vector<Left> left_;
  std::jthread thread_;
};

LeftObjects& Objects() {
  // The takes its objects' closes hand over are waited for after it.
  platform::take_ends::Prepare();
  static LeftObjects objects;
  return objects;
}

}  // namespace

void LeftToTheBlock::Leave(std::unique_ptr<vst2::AudioEffect> object, std::function<bool()> letGo) {
  Objects().Add({std::move(object), std::move(letGo)});
}

}  // namespace quillon
