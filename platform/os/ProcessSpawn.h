#pragma once
// Starting a program without a shell, for the "OS Command" module. The command line is split into
// an argument list by SplitCommandLine's few rules and nothing else: no variables, wildcards,
// redirection or built-ins. The child runs in a given folder (set in the child only: the caller's
// working folder never changes), inherits the environment, gets /dev/null as standard input and
// output and no other descriptor of ours. It is never the caller's child (DetachedSpawn.h): the
// system collects it when it ends, so it leaves no zombie in the host even once our library is
// gone; ReapChildren sees which ones ended, without any signal handler of ours. A child leads a
// session and a process group of its own, with no terminal, and runs, as far as the counts here
// go, while it or any process left in its group runs (what it put in the background, unless that
// left the group on purpose).
// Any thread but the audio thread.

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::platform {

// Spaces and tabs separate arguments. A double quote starts or ends a quoted run in which spaces
// and tabs are kept; the quote characters are dropped ("" alone is an empty argument). Every
// other character, the backslash included (Windows paths), is taken as it is.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The executable file a program name stands for. A name with a separator ("/" or "\") is a path,
// relative to `folder` unless absolute. A bare name is looked for in `folder` first, then in the
// absolute directories of PATH in order (relative entries are skipped: they would depend on the
// host's working folder). Empty when there is no executable regular file.
std::filesystem::path FindProgram(const std::string& name, const std::filesystem::path& folder);

class SpawnedChildren;

// How many children started for one owner (a plug-in instance) still run: each counts from its
// start until it and its group are seen to end. The owner holds it for as long as it lives; its children may
// outlive it, and then count among those left running (ChildrenLeftRunning) until they end.
// Running on any thread; the rest any thread but the audio thread.
class ChildCount {
 public:
  ChildCount() = default;
  ~ChildCount();
  ChildCount(const ChildCount&) = delete;
  ChildCount& operator=(const ChildCount&) = delete;

  int Running() const { return running_.load(std::memory_order_relaxed); }
  // Counts a child about to start before SpawnProcess does, so that a bound checked against
  // Running holds while the start runs; Release takes it back after the start, started or not.
  void Reserve() { running_.fetch_add(1, std::memory_order_relaxed); }
  void Release() { running_.fetch_sub(1, std::memory_order_release); }

 private:
  friend class SpawnedChildren;
  std::atomic<int> running_{0};
};

struct SpawnResult {
  pid_t pid = -1;     // and its group's id
  std::string error;  // why nothing started; empty on success
  explicit operator bool() const { return pid > 0; }
};

// Starts arguments[0] (found by FindProgram) with the arguments, working in `folder`; a child
// that starts counts in `count`, when given, until it is seen to end.
SpawnResult SpawnProcess(const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, ChildCount* count = nullptr);

// Sees which children started here have ended, without waiting (one that came back to the
// caller, a host that is a subreaper, is collected too, and so are the ended processes of its
// group that did); answers how many still run. A group whose leader ended is looked at again
// every tenth of a second at most.
int ReapChildren();

// Keeps seeing to the children on the polling worker until none started here runs. For when the
// last user of SpawnProcess goes; not from inside a worker poll.
void ReapChildrenInBackground();

// The running children of counts whose owners went: the commands that closed plug-in instances
// left running, while this library stays loaded.
int ChildrenLeftRunning();

}  // namespace quillon::platform
