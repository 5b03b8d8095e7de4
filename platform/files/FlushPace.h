#pragma once
// When a recorder's worker flushes its take to the disk (File::Sync): once a second of sound went
// in since the last flush, or a second of time passed with bytes still unflushed, so a disk that
// fails under a take (a stick pulled, a cable moved) loses at most its last seconds, whatever the
// pace of the host. The take's own worker only (TakeWorker.h; never the audio thread, nor a thread
// that others wait for: a flush waits for the disk).

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace quillon::platform {

class FlushPace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kEvery{1};

  // A new take, nothing of it flushed.
  void Reset() { *this = FlushPace(); }
  // `written` bytes in the file by now; `second` the bytes a second of sound takes (0: by time
  // alone).
  bool Due(std::int64_t written, std::int64_t second) {
    waiting_ = written > flushed_;
    return waiting_ &&
           ((second > 0 && written - flushed_ >= second) || Clock::now() - last_ >= kEvery);
  }
  // A flush of the first `written` bytes was tried (a failed one is not tried again).
  void Flushed(std::int64_t written) {
    flushed_ = written;
    waiting_ = false;
    last_ = Clock::now();
  }
  // The longest the worker may wait for its next Poll, given the client's own `wait`: bytes the
  // last Due saw unflushed are flushed within the second.
  std::chrono::milliseconds NextPoll(std::chrono::milliseconds wait) const {
    if (!waiting_) return wait;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(last_ + kEvery - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), wait);
  }

 private:
  std::int64_t flushed_ = 0;
  bool waiting_ = false;
  Clock::time_point last_ = Clock::now();
};

}  // namespace quillon::platform
