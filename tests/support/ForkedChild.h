#pragma once
// A copy of the test process, forked to run a body the test must not run itself: one a crash
// ends, or one under a limit on the whole process. Test thread only.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace quillon::test {

class ForkedChild {
 public:
  // The child runs `body` and ends when it returns (exit status 0), unless it ended itself.
  explicit ForkedChild(const std::function<void()>& body);
  // A child still running is killed.
  ~ForkedChild();
  ForkedChild(const ForkedChild&) = delete;
  ForkedChild& operator=(const ForkedChild&) = delete;

  bool Started() const { return pid_ > 0; }
  // Its wait status once it ended, within `limit` (bounded: killed after it); nullopt when it
  // had to be killed.
  std::optional<int> Wait(std::chrono::seconds limit);
  // Ends it as a crash would, and waits for it.
  void Kill();

 private:
  pid_t pid_;
};

// In a child: no file of this process grows past `bytes` (a write past it fails, as on a full
// disk, instead of ending the process).
void LimitFileSize(std::int64_t bytes);

}  // namespace quillon::test
