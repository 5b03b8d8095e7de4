#pragma once
// Processes as /proc shows them (this process's children among them), for tests of the processes a
// plug-in starts, and a stand-in for hosts that make themselves the subreaper of their orphaned
// descendants. Test thread only.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

struct ProcessStatus {
  pid_t pid;
  char state;  // as /proc shows it: 'R', 'S', 'Z' (ended, not yet collected), ...
  pid_t parent;
  pid_t group;       // its process group
  std::string name;  // the program's short name, as /proc gives it
};

// None once the process is gone (collected).
std::optional<ProcessStatus> StatusOf(pid_t pid);

// Every process this one may see.
std::vector<pid_t> AllProcesses();

// Empty when it is gone or not ours to look into.
std::filesystem::path WorkingFolderOf(pid_t pid);

// The children of this process that ended and were not collected.
std::vector<pid_t> ZombieChildren();

// This process is the subreaper of its orphaned descendants while the object lives: an orphan
// comes back to it as its child, as in a host that made itself one.
class ScopedSubreaper {
 public:
  ScopedSubreaper();
  ~ScopedSubreaper();
  ScopedSubreaper(const ScopedSubreaper&) = delete;
  ScopedSubreaper& operator=(const ScopedSubreaper&) = delete;
};

}  // namespace quillon::test
