#pragma once
// The process-wide construction lock: one plug-in object is built at a time, so the module
// registry, the file version of the loading project and the shared tables never see two writers.
// A waiting thread polls every 20 ms, without a time limit (a construction always ends, and the
// guard releases the lock on every exit, exceptions included). Any thread.

#include <chrono>

namespace quillon {

inline constexpr std::chrono::milliseconds kConstructionLockPoll{20};

class ConstructionLock {
 public:
  // Waits for the lock and takes it.
  ConstructionLock();
  // Releases it unless Release() did.
  ~ConstructionLock() { Release(); }
  void Release();
  ConstructionLock(const ConstructionLock&) = delete;
  ConstructionLock& operator=(const ConstructionLock&) = delete;

  // True while some thread holds the lock.
  static bool IsTaken();

 private:
  bool held_ = true;
};

}  // namespace quillon
