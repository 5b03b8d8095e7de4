#include "tests/support/ThreadWakeUps.h"

#include <filesystem>
#include <fstream>
#include <string>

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
      if (key != "voluntary_ctxt_switches:") continue;
      std::int64_t switches = 0;
      if (status >> switches) sum += switches;
      break;
    }
  }
  return sum;
}

}  // namespace quillon::test
