#pragma once
// Another process that writes a message log and was stopped (in a debugger, by Ctrl+Z) while it
// held the log's lock: a child of the test that takes that lock and stops itself. It holds the
// lock of every kind a build of the log has taken (an open file description lock and flock), so
// that whichever build is under test meets it. Test thread only.

#include <sys/types.h>

#include <filesystem>

namespace quillon::test {

class StoppedLogHolder {
 public:
  // Returns once the child holds the lock of the file at `log` (made when missing) and stopped.
  explicit StoppedLogHolder(const std::filesystem::path& log);
  // A child still there is killed: its lock goes with it.
  ~StoppedLogHolder();
  StoppedLogHolder(const StoppedLogHolder&) = delete;
  StoppedLogHolder& operator=(const StoppedLogHolder&) = delete;

  // False when the child could not take the lock or stop.
  bool Holding() const { return holding_; }
  // Continues the child, which lets go and ends; returns once it ended.
  void LetGo();

 private:
  pid_t pid_ = -1;
  bool holding_ = false;
};

}  // namespace quillon::test
