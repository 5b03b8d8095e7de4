#pragma once
// A polling worker's client's pace (PollingWorker.h): Polls at the worker's interval while its
// rounds find work, and none until woken once they have found none for `linger`. A client with
// nothing to do (a host that stopped) costs the worker no wake-up, and one whose work comes in a
// stream (a playing host's blocks) is not put to sleep between two pieces of it, which would cost
// the audio thread a system call to wake it. Worker thread only.

#include <chrono>

#include "platform/threads/PollingWorker.h"

namespace quillon::platform {

class RecentWork {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLinger{500};

  explicit RecentWork(std::chrono::milliseconds linger = kLinger) : linger_(linger) {}

  // A Poll found work, now.
  void Found() {
    last_ = Clock::now();
    found_ = true;
  }
  // The client's NextPoll when no work waits now.
  std::chrono::milliseconds NextPoll(std::chrono::milliseconds interval) const {
    return found_ && Clock::now() - last_ < linger_ ? interval : PollingWorker::kUntilWoken;
  }

 private:
  std::chrono::milliseconds linger_;
  Clock::time_point last_{};
  bool found_ = false;
};

}  // namespace quillon::platform
