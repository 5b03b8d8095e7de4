#include "platform/os/ProcessSpawn.h"

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/os/DetachedSpawn.h"
#include "platform/os/ProcessGroups.h"
#include "platform/os/SystemError.h"
#include "platform/threads/PollingWorker.h"

namespace quillon::platform {
namespace {

// waitid's P_PIDFD, which glibc's idtype_t lacks.
constexpr auto kByPidfd = static_cast<idtype_t>(3);
// How often the groups of commands whose own process ended are looked at again: reading every
// process of the system is too dear for each poll.
constexpr std::chrono::milliseconds kGroupsLookedAtEvery{100};

bool IsExecutableFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// The children started here that have not been seen to end, each with the count it is in. A
// child ends when it and every process left in its group have ended.
class SpawnedChildren final : public PollingWorker::Client {
 public:
  static SpawnedChildren& Instance() {
    static SpawnedChildren children;
    return children;
  }
  // The worker is made first, so it goes last: the unload leaves it after its last poll of us.
  SpawnedChildren() { PollingWorker::Instance(); }
  // The library goes: the children still running are init's to collect.
  ~SpawnedChildren() override {
    PollingWorker::Instance().Remove(this);
    for (const Child& child : children_)
      if (child.pidfd >= 0) ::close(child.pidfd);
    leftRunning_.running_.store(0, std::memory_order_relaxed);
  }
  SpawnedChildren(const SpawnedChildren&) = delete;
  SpawnedChildren& operator=(const SpawnedChildren&) = delete;

  void Started(int pidfd, pid_t group, ChildCount* count) {
    const std::lock_guard lock(mutex_);
    children_.push_back({pidfd, group, count});
    if (count) count->running_.fetch_add(1, std::memory_order_relaxed);
  }

  // The count's owner goes: its children that still run count on among those left running.
  void Forget(const ChildCount* count) {
    const std::lock_guard lock(mutex_);
    for (Child& child : children_)
      if (child.count == count) {
        child.count = &leftRunning_;
        leftRunning_.running_.fetch_add(1, std::memory_order_relaxed);
      }
  }

  int LeftRunning() const { return leftRunning_.Running(); }

  int Reap() {
    const std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    const bool lookAtGroups = now - groupsLookedAt_ >= kGroupsLookedAtEvery;
    if (lookAtGroups) groupsLookedAt_ = now;
    std::optional<std::vector<pid_t>> running;  // read once, when first needed
    bool read = false;
    // Without /proc to tell an ended process from a running one, one counts until collected.
    auto stillRuns = [&](pid_t group) {
      if (!std::exchange(read, true)) running = GroupsStillRunning();
      return !running || std::binary_search(running->begin(), running->end(), group);
    };
    // Every end of a command's own process is seen before the groups are read: what it left in
    // the background before it ended is then in the reading.
    for (Child& child : children_) child.endedNow = child.pidfd >= 0 && ProgramEnded(child);
    std::erase_if(children_, [&](Child& child) {
      if (child.pidfd >= 0) return false;
      if (!child.endedNow && !lookAtGroups) return false;
      CollectGroup(child.group);
      if (GroupAnswers(child.group) && (!lookAtGroups || stillRuns(child.group))) return false;
      CollectGroup(child.group);  // what ended in it since: nothing of it runs now
      if (child.count) child.count->running_.fetch_sub(1, std::memory_order_release);
      return true;
    });
    return static_cast<int>(children_.size());
  }

  void ReapInBackground() {
    {
      const std::lock_guard lock(mutex_);
      if (children_.empty() || polled_) return;
      polled_ = true;
    }
    PollingWorker::Instance().Add(this);
  }

  bool Poll() override {
    Reap();
    const std::lock_guard lock(mutex_);
    polled_ = !children_.empty();
    return polled_;
  }

 private:
  struct Child {
    int pidfd;              // readable once the child's own process ended; -1 after
    pid_t group;            // the group it leads
    ChildCount* count;      // null: counted nowhere
    bool endedNow = false;  // its own process was seen to end in this reap
  };

  // Whether the child's own process ended; its pidfd goes then. One that came back to us (a host
  // that is a subreaper) is collected here; any other is its parent's to collect.
  static bool ProgramEnded(Child& child) {
    pollfd watch{child.pidfd, POLLIN, 0};
    if (::poll(&watch, 1, 0) <= 0) return false;
    siginfo_t info{};
    ::waitid(kByPidfd, static_cast<id_t>(child.pidfd), &info, WEXITED | WNOHANG);
    ::close(std::exchange(child.pidfd, -1));
    return true;
  }

  std::mutex mutex_;
  std::vector<Child> children_;
  ChildCount leftRunning_;  // the children of counts whose owners went
  bool polled_ = false;     // registered with the worker
  std::chrono::steady_clock::time_point groupsLookedAt_{};
};

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false, quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inArgument = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inArgument) arguments.push_back(std::move(current));
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

std::filesystem::path FindProgram(const std::string& name, const std::filesystem::path& folder) {
  if (name.empty()) return {};
  if (name.find_first_of("/\\") != std::string::npos) {
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::filesystem::path candidate = folder / path;  // an absolute path stays itself
    return IsExecutableFile(candidate) ? candidate : std::filesystem::path();
  }
  if (IsExecutableFile(folder / name)) return folder / name;
  const char* searchPath = std::getenv("PATH");
  std::string_view rest = searchPath ? searchPath : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::filesystem::path directory(rest.substr(0, colon));
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (directory.is_absolute() && IsExecutableFile(directory / name)) return directory / name;
  }
  return {};
}

// A count a collection on the worker just brought to 0 goes only after that collection's write
// (release there, acquire here).
ChildCount::~ChildCount() {
  if (running_.load(std::memory_order_acquire) > 0) SpawnedChildren::Instance().Forget(this);
}

SpawnResult SpawnProcess(const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, ChildCount* count) {
  if (arguments.empty()) return {-1, "the command is empty"};
  const std::filesystem::path program = FindProgram(arguments[0], folder);
  if (program.empty())
    return {-1, "no executable \"" + arguments[0] + "\" in " + folder.string() + " or PATH"};
  const DetachedProcess started = SpawnDetached(program, arguments, folder);
  if (started.error) return {-1, program.string() + ": " + SystemErrorText(started.error)};
  SpawnedChildren::Instance().Started(started.pidfd, started.pid, count);
  return {started.pid, {}};
}

int ReapChildren() { return SpawnedChildren::Instance().Reap(); }

void ReapChildrenInBackground() { SpawnedChildren::Instance().ReapInBackground(); }

int ChildrenLeftRunning() { return SpawnedChildren::Instance().LeftRunning(); }

}  // namespace quillon::platform
