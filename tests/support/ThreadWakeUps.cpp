/*
 * Sums voluntary context switches from /proc for threads of one name, and polls any such count
 * until it has stood still long enough. The sum covers living threads only, so it can fall as well
 * as rise.
 */
#include "tests/support/ThreadWakeUps.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace quillon::test {

std::int64_t ThreadsNamedWakeUps(std::string_view name) {
  std::int64_t sum = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (comm != name) continue;
    std::ifstream status(task.path() / "status");  // a thread that ended meanwhile counts nothing
    std::string key;
    while (status >> key) {
      // The file is read word by word; the nonvoluntary count has a different key and is passed
      // over.
      if (key != "voluntary_ctxt_switches:") continue;
      std::int64_t switches = 0;
      if (status >> switches) sum += switches;
      break;
    }
  }
  return sum;
}

bool ThreadsFellAsleep(const std::function<std::int64_t()>& wakeUps,
                       std::chrono::milliseconds quiet, std::chrono::seconds bound,
                       const std::function<void()>& meanwhile) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + bound;
  std::int64_t count = wakeUps();
  auto since = Clock::now();
  while (Clock::now() < end) {
    meanwhile();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Any difference counts as activity, even a drop when a thread ends.
    if (const std::int64_t now = wakeUps(); now != count) {
      count = now;
      // The quiet time starts afresh: with quiet at 100 ms, a change after 80 ms means more than
      // another 100 ms of stillness.
      since = Clock::now();
    } else if (Clock::now() - since > quiet) {
      return true;
    }
  }
  return false;
}

}  // namespace quillon::test
