#pragma once
// The plug-in's calls to the host that wait for one of the host's own threads: automation (each
// parameter's latest value) and the display update. A thread of ours never calls the host: a host
// may hold a lock its callback takes while it waits for the plug-in (making or closing an
// instance, saving). Nor does a call in which the host asks the plug-in for something (a value, a
// text, the chunk): a host may read under a lock its callbacks take. So each such call is sent by
// a host call that may carry it: at once, or at the end of a call that tells or drives the
// plug-in, on a host thread other than the audio thread; automation also at the start of a block.
// A display update never goes on the audio thread: hosts answer it by reading every parameter
// and redrawing their forms; nor under the document's lock, so that they read a change whole. One thread sends at a time, and none waits for another: a sender
// that finds another at work leaves it what waits. A value the host sets itself drops the
// automation still waiting for that parameter: the host already knows its newest value.
// Any thread; lock-free, allocation-free after construction.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace quillon {

class PendingHostCalls {
 public:
  explicit PendingHostCalls(std::size_t parameters);

  // Indexes outside the list are ignored.
  void Automate(std::int32_t index, float value);
  void UpdateDisplay();
  // The host set the parameter itself: the automation waiting for it goes.
  void Heard(std::int32_t index);
  // Something waits that a sender with (or without) the display update may send.
  bool Waiting(bool withDisplay) const {
    return automating_.load() || (withDisplay && display_.load());
  }

  // Sends what waits: `automate`(index, value) for each parameter (its latest value only), then,
  // `withDisplay`, `updateDisplay`(); otherwise the display update waits for a later sender.
  template <typename Automate, typename Display>
  void Send(bool withDisplay, Automate&& automate, Display&& updateDisplay) {
    // A call posted while another thread sent is sent by that thread's next pass, or by this loop.
    for (int pass = 0; pass < kPasses && Waiting(withDisplay); ++pass) {
      if (sending_.exchange(true, std::memory_order_acquire)) return;
      automating_.store(false);
      for (std::size_t i = 0; i < count_; ++i) {
        if (!slots_[i].waiting.exchange(false)) continue;
        const float value = slots_[i].value.load();
        automate(static_cast<std::int32_t>(i), value);
      }
      if (withDisplay && display_.exchange(false)) updateDisplay();
      sending_.store(false, std::memory_order_release);
    }
  }

 private:
  static constexpr int kPasses = 3;
  struct Slot {
    std::atomic<float> value{0.0f};
    std::atomic<bool> waiting{false};
  };

  std::size_t count_;
  std::unique_ptr<Slot[]> slots_;
  std::atomic<bool> display_{false};
  std::atomic<bool> automating_{false};  // some slot waits
  std::atomic<bool> sending_{false};
};

}  // namespace quillon
