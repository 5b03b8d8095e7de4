#pragma once
// Whether a process group still runs something, for the bound on the commands that run at once:
// each command leads a group of its own, and what it leaves in the background stays in it unless
// it leaves on purpose. A process that ended but was not collected yet (a zombie) runs nothing.
// Any thread but the audio thread.

#include <sys/types.h>

#include <optional>
#include <vector>

namespace quillon::platform {

// Collects the ended processes of `group` that came back to this process (a host that is a
// subreaper).
void CollectGroup(pid_t group);

// Whether any process of `group` is left, ended or not: false means the group is gone for good
// (its number stays the group's while any process of it is left, so nothing else answers for it
// until then).
bool GroupAnswers(pid_t group);

// The groups, in ascending order, that hold a process that has not ended; none when the system
// does not show its processes (/proc). It reads every process, so it is for when GroupAnswers is
// not enough.
std::optional<std::vector<pid_t>> GroupsStillRunning();

}  // namespace quillon::platform
