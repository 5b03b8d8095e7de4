#include "platform/os/ProcessSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/os/SystemError.h"
#include "platform/threads/PollingWorker.h"

extern char** environ;

namespace quillon::platform {
namespace {

constexpr int kFirstPrivateDescriptor = 3;

bool IsExecutableFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// The children started here and not yet collected, each with the count it is in.
class SpawnedChildren final : public PollingWorker::Client {
 public:
  static SpawnedChildren& Instance() {
    static SpawnedChildren children;
    return children;
  }
  // The worker is made first, so it goes last: the unload leaves it after its last poll of us.
  SpawnedChildren() { PollingWorker::Instance(); }
  ~SpawnedChildren() override { PollingWorker::Instance().Remove(this); }
  SpawnedChildren(const SpawnedChildren&) = delete;
  SpawnedChildren& operator=(const SpawnedChildren&) = delete;

  void Started(pid_t pid, ChildCount* count) {
    const std::lock_guard lock(mutex_);
    children_.push_back({pid, count});
    if (count) count->running_.fetch_add(1, std::memory_order_relaxed);
  }

  // The count's owner goes: its children stay to be collected, counted nowhere.
  void Forget(const ChildCount* count) {
    const std::lock_guard lock(mutex_);
    for (Child& child : children_)
      if (child.count == count) child.count = nullptr;
  }

  int Reap() {
    const std::lock_guard lock(mutex_);
    std::erase_if(children_, [](const Child& child) {
      int status = 0;
      const pid_t answer = ::waitpid(child.pid, &status, WNOHANG);
      const bool ended = answer == child.pid || (answer < 0 && errno == ECHILD);
      if (ended && child.count) child.count->running_.fetch_sub(1, std::memory_order_release);
      return ended;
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
    pid_t pid;
    ChildCount* count;  // null: counted nowhere
  };
  std::mutex mutex_;
  std::vector<Child> children_;
  bool polled_ = false;  // registered with the worker
};

namespace {

// posix_spawn's file actions and attributes, released on every exit.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 or an errno.
  int Prepare(const std::filesystem::path& folder) {
    int error = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    if (!error) error = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!error) error = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (!error) error = posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!error) error = posix_spawn_file_actions_addclosefrom_np(&actions, kFirstPrivateDescriptor);
    // The host may block or ignore signals; the child starts as a fresh program would.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    if (!error) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (!error) error = posix_spawnattr_setsigdefault(&attributes, &all);
    if (!error)
      error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    return error;
  }
};

}  // namespace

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
  SpawnSetup setup;
  if (const int error = setup.Prepare(folder)) return {-1, SystemErrorText(error)};
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (const int error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes,
                                    argv.data(), environ))
    return {-1, program.string() + ": " + SystemErrorText(error)};
  SpawnedChildren::Instance().Started(pid, count);
  return {pid, {}};
}

int ReapChildren() { return SpawnedChildren::Instance().Reap(); }

void ReapChildrenInBackground() { SpawnedChildren::Instance().ReapInBackground(); }

}  // namespace quillon::platform
