/*
 * Reads the state of processes from /proc and switches the subreaper attribute of this process.
 * ZombieChildren takes the ids from AllProcesses and asks StatusOf about each; a process may
 * vanish between the two steps, so a missing or unreadable line gives no status instead of an
 * error.
 */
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
  const std::size_t open = stat.find('('), close = stat.rfind(')');  // a name may hold ')'
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  // The fields are split only after the last ')', since a name may hold spaces too: "7 (a b) c) S
  // 1 7" gives the name "a b) c", state S, parent 1 and group 7.
  std::istringstream rest(stat.substr(close + 1));
  ProcessStatus status{};
  if (!(rest >> status.state >> status.parent >> status.group)) return std::nullopt;
  status.pid = pid;
  status.name = stat.substr(open + 1, close - open - 1);
  return status;
}

std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> pids;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    // /proc also holds entries such as "self" and "meminfo"; the digit test leaves them out and
    // keeps std::stol from throwing on them.
    if (name.find_first_not_of("0123456789") == std::string::npos)
      pids.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return pids;
}

std::filesystem::path WorkingFolderOf(pid_t pid) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
}

std::vector<pid_t> ZombieChildren() {
  std::vector<pid_t> zombies;
  for (const pid_t pid : AllProcesses()) {
    const std::optional<ProcessStatus> status = StatusOf(pid);
    if (status && status->parent == ::getpid() && status->state == 'Z') zombies.push_back(pid);
  }
  return zombies;
}

ScopedSubreaper::ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

// Clears the attribute without restoring an earlier value, so these objects must not nest: the end
// of an inner one would end the outer one's effect.
ScopedSubreaper::~ScopedSubreaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

}  // namespace quillon::test
