#pragma once
// The plug-in's calls to the host that wait for one of the host's own threads: automation (each
// parameter's latest value) and the display update. A thread of ours (the timer's) never calls
// the host: a host may hold a lock its callback takes while it waits for the plug-in (making or
// closing an instance, saving). So every such call waits here, and a host thread sends it: the
// one that made it at once, else the next block, dispatcher call or getParameter (so the host
// hears a value before it reads it back), with no lock of ours held where it can (blocks, the end
// of dispatcher calls). One thread sends at a time, and none waits for another: a sender that
// finds another at work leaves it what waits.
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
  bool Waiting() const { return waiting_.load(); }

  // Sends what waits: `automate`(index, value) for each parameter (its latest value only), then
  // `updateDisplay`().
  template <typename Automate, typename Display>
  void Send(Automate&& automate, Display&& updateDisplay) {
    // A call posted while another thread sent is sent by that thread's next pass, or by this loop.
    for (int pass = 0; pass < kPasses && Waiting(); ++pass) {
      if (sending_.exchange(true, std::memory_order_acquire)) return;
      waiting_.store(false);
      for (std::size_t i = 0; i < count_; ++i) {
        if (slots_[i].waiting.exchange(false))
          automate(static_cast<std::int32_t>(i), slots_[i].value.load());
      }
      if (display_.exchange(false)) updateDisplay();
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
  std::atomic<bool> waiting_{false};
  std::atomic<bool> sending_{false};
};

}  // namespace quillon
