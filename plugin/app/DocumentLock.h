#pragma once
// The document's lock: re-entrant, and it knows which thread holds it, so that code reached from
// several host threads can ask whether the caller is the one allowed to touch the document now
// (the GUI-to-DSP queue's writer is whoever holds this lock). Meets the Lockable requirements
// (std::lock_guard, std::unique_lock). Any thread.

#include <atomic>
#include <mutex>
#include <thread>

namespace quillon {

class DocumentLock {
 public:
  void lock() {
    mutex_.lock();
    entered();
  }
  bool try_lock() {
    if (!mutex_.try_lock()) return false;
    entered();
    return true;
  }
  void unlock() {
    if (--depth_ == 0) owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
  }
  // True while the calling thread holds the lock.
  bool HeldByCaller() const {
    return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
  }

 private:
  void entered() {
    if (depth_++ == 0) owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  }

  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;  // with the mutex held
};

}  // namespace quillon
