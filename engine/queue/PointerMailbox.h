#pragma once
// A small mailbox that hands pointers from any thread to one consumer thread: the road for
// requests that must reach the GUI thread from threads that may not write a queue (a queue has
// exactly one writer). Posting never blocks, allocates or locks, so the audio thread may post
// as well. Bounded: the slots are allocated once. Each waiting pointer is delivered at least
// once (two threads posting the same pointer at the same moment may deliver it twice); delivery
// order is not posting order.
// Threads: Post and Withdraw from any thread; Drain on the consumer thread only. Withdraw returns
// only once the consumer is not handing that pointer over, so the object may go right after it;
// its wait lasts at most one consume call (none when called from inside that call).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

namespace quillon {

template <typename T>
class PointerMailbox {
 public:
  explicit PointerMailbox(std::size_t capacity = 256)
      : capacity_(capacity), slots_(std::make_unique<std::atomic<T*>[]>(capacity)) {
    for (std::size_t i = 0; i < capacity_; ++i) slots_[i].store(nullptr, std::memory_order_relaxed);
  }

  // True when the pointer is waiting now (also when it already was); false when every slot is
  // taken, and the pointer is not delivered.
  bool Post(T* item) {
    if (!item) return false;
    for (std::size_t i = 0; i < capacity_; ++i)
      if (slots_[i].load(std::memory_order_acquire) == item) return true;
    for (std::size_t i = 0; i < capacity_; ++i) {
      T* expected = nullptr;
      if (slots_[i].compare_exchange_strong(expected, item, std::memory_order_acq_rel)) return true;
    }
    return false;
  }

  // Any thread: no pointer waits (one being delivered does not).
  bool Empty() const {
    for (std::size_t i = 0; i < capacity_; ++i)
      if (slots_[i].load(std::memory_order_acquire) != nullptr) return false;
    return true;
  }

  // Drops the pointer if it is waiting, so an object can go before its request is delivered.
  void Withdraw(T* item) {
    for (std::size_t i = 0; i < capacity_; ++i) {
      T* expected = item;
      slots_[i].compare_exchange_strong(expected, nullptr);
    }
    if (drainingHere_ == this) return;  // inside consume on the consumer thread
    while (delivering_.load() == item) std::this_thread::yield();
  }

  // Hands every waiting pointer to `consume` and empties its slot; returns the count.
  template <typename Consume>
  int Drain(Consume&& consume) {
    int count = 0;
    drainingHere_ = this;
    for (std::size_t i = 0; i < capacity_; ++i) {
      T* item = slots_[i].load(std::memory_order_relaxed);
      if (item == nullptr) continue;
      // Announced before the slot is taken: a Withdraw that finds the slot empty then waits.
      delivering_.store(item);
      if (slots_[i].compare_exchange_strong(item, nullptr)) {
        consume(item);
        ++count;
      }
      delivering_.store(nullptr);
    }
    drainingHere_ = nullptr;
    return count;
  }

 private:
  const std::size_t capacity_;
  const std::unique_ptr<std::atomic<T*>[]> slots_;
  // The pointer being handed over; sequentially consistent with the slots.
  std::atomic<T*> delivering_{nullptr};
  static thread_local inline const PointerMailbox* drainingHere_ = nullptr;
};

}  // namespace quillon
