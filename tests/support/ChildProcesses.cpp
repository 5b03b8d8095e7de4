#include "tests/support/ChildProcesses.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quillon::test {

std::optional<ProcessStatus> StatusOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t name = stat.rfind(')');  // the program's name may hold spaces and ')'
  if (name == std::string::npos) return std::nullopt;
  std::istringstream rest(stat.substr(name + 1));
  ProcessStatus status{};
  if (!(rest >> status.state >> status.parent)) return std::nullopt;
  return status;
}

std::vector<pid_t> ZombieChildren() {
  std::vector<pid_t> zombies;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    const std::optional<ProcessStatus> status = StatusOf(pid);
    if (status && status->parent == ::getpid() && status->state == 'Z') zombies.push_back(pid);
  }
  return zombies;
}

ScopedSubreaper::ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

ScopedSubreaper::~ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

}  // namespace quillon::test
