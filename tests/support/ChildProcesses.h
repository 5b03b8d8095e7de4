#pragma once
// This process's children as /proc shows them, for tests of the processes a plug-in starts, and a
// stand-in for hosts that make themselves the subreaper of their orphaned descendants. Test
// thread only.

#include <sys/types.h>

#include <optional>
#include <vector>

namespace quillon::test {

struct ProcessStatus {
  char state;  // as /proc shows it: 'R', 'S', 'Z' (ended, not yet collected), ...
  pid_t parent;
};

// None once the process is gone (collected).
std::optional<ProcessStatus> StatusOf(pid_t pid);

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
