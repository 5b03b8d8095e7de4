#include "platform/os/ProcessGroups.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string>
#include <string_view>

namespace quillon::platform {
namespace {

// The group of the process whose /proc/PID/stat is `stat`, or -1 when it has ended (or the
// text is not what the system writes). The name in parentheses may hold anything, ')' too.
pid_t RunningGroupOf(std::string_view stat) {
  const std::size_t close = stat.rfind(')');
  if (close == std::string_view::npos || stat.size() < close + 4) return -1;
  const char state = stat[close + 2];
  if (state == 'Z' || state == 'X') return -1;
  // ") S PPID PGRP ": the group follows the parent.
  const std::size_t beforeGroup = stat.find(' ', close + 4);
  if (beforeGroup == std::string_view::npos) return -1;
  pid_t group = -1;
  std::from_chars(stat.data() + beforeGroup + 1, stat.data() + stat.size(), group);
  return group;
}

// The first part of /proc/PID/stat, up to the group; empty when it cannot be read.
std::string_view ReadStat(int proc, const char* pid, char (&buffer)[512]) {
  const int file = ::openat(proc, (std::string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return {};
  const ssize_t length = ::read(file, buffer, sizeof buffer);
  ::close(file);
  return length > 0 ? std::string_view(buffer, static_cast<std::size_t>(length))
                    : std::string_view();
}

}  // namespace

void CollectGroup(pid_t group) {
  // -1 would be every child of the host.
  while (group > 1 && ::waitpid(-group, nullptr, WNOHANG) > 0) {
  }
}

bool GroupAnswers(pid_t group) {
  // EPERM: what is left is another user's.
  return group > 1 && (::kill(-group, 0) == 0 || errno != ESRCH);
}

std::optional<std::vector<pid_t>> GroupsStillRunning() {
  const std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), &::closedir);
  if (!proc) return std::nullopt;
  std::vector<pid_t> groups;
  char buffer[512];
  while (const dirent* entry = ::readdir(proc.get())) {
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    if (const pid_t group = RunningGroupOf(ReadStat(::dirfd(proc.get()), entry->d_name, buffer));
        group > 0)
      groups.push_back(group);
  }
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  return groups;
}

}  // namespace quillon::platform
