#include "platform/os/DetachedSpawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace quillon::platform {
namespace {

constexpr int kFirstPrivateDescriptor = 3;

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
    // A session of its own, and so a group of its own (both its pid), which what it leaves in
    // the background stays in. It has no controlling terminal: on the host's, a command that
    // read it would be stopped for good (a background group under a subreaper host is never
    // orphaned), and a stopped command counts as running.
    if (!error)
      error = posix_spawnattr_setflags(
          &attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    return error;
  }
};

// What the intermediate tells the caller: the program's pid, with its pidfd passed along, or why
// nothing runs.
struct Report {
  pid_t pid;
  int error;
};

// Everything the intermediate reads, made before it starts: it may not allocate.
struct Start {
  const char* program;
  const SpawnSetup* setup;
  char* const* argv;
  int channel;
};

void SendReport(int channel, const Report& report, int pidfd) {
  iovec data{const_cast<Report*>(&report), sizeof report};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof pidfd)] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  if (pidfd >= 0) {
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof pidfd);
    std::memcpy(CMSG_DATA(header), &pidfd, sizeof pidfd);
  }
  ::sendmsg(channel, &message, MSG_NOSIGNAL);
}

// The report and its pidfd (-1 when none came); a report that never came is EPIPE.
Report ReceiveReport(int channel, int& pidfd) {
  Report report{-1, EPIPE};
  iovec data{&report, sizeof report};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof pidfd)] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  pidfd = -1;
  if (::recvmsg(channel, &message, MSG_DONTWAIT | MSG_CMSG_CLOEXEC) != sizeof report)
    return {-1, EPIPE};
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
    if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS)
      std::memcpy(&pidfd, CMSG_DATA(header), sizeof pidfd);
  if (report.pid > 0 && pidfd >= 0) return report;
  if (pidfd >= 0) ::close(std::exchange(pidfd, -1));
  return {-1, report.error ? report.error : EPIPE};
}

// The intermediate process. It shares the caller's memory until it ends (vfork), so it calls
// only what keeps to its own stack and the system. A program nobody could watch would escape
// the bound on running ones: it is ended at once.
[[noreturn]] void RunIntermediate(const Start& start) {
  pid_t pid = -1;
  Report report{-1, posix_spawn(&pid, start.program, &start.setup->actions,
                                &start.setup->attributes, start.argv, environ)};
  int pidfd = -1;
  if (report.error == 0) {
    pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
      report.pid = pid;
    } else {
      report.error = errno;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
  }
  SendReport(start.channel, report, pidfd);
  // Straight to the system: a sanitizer's exit checks would take the host's threads, which the
  // intermediate has not, for its own.
  ::syscall(SYS_exit_group, 0);
  __builtin_unreachable();
}

// vfork copies none of the host's pages (a fork would, and the host's threads would then fault
// on every page they write); the caller goes on once the intermediate has ended. Where vfork is
// a plain fork (under ThreadSanitizer), the caller's wait for it keeps the same order.
pid_t StartIntermediate(const Start& start) {
  const pid_t pid = ::vfork();
  if (pid == 0) RunIntermediate(start);
  return pid;
}

}  // namespace

DetachedProcess SpawnDetached(const std::filesystem::path& program,
                              const std::vector<std::string>& arguments,
                              const std::filesystem::path& folder) {
  SpawnSetup setup;
  if (const int error = setup.Prepare(folder)) return {.error = error};
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int channel[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0)
    return {.error = errno};
  // No handler of the host runs in the intermediate, which shares its memory.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  const pid_t intermediate = StartIntermediate({program.c_str(), &setup, argv.data(), channel[1]});
  const int startError = intermediate < 0 ? errno : 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  ::close(channel[1]);
  // It ends right after its report. A host that collects its children itself (or ignores
  // SIGCHLD) leaves ECHILD here, once it has ended.
  while (intermediate > 0 && ::waitpid(intermediate, nullptr, 0) < 0 && errno == EINTR) {
  }
  DetachedProcess started{.error = startError};
  if (!startError) {
    const Report report = ReceiveReport(channel[0], started.pidfd);
    started.pid = report.pid;
    started.error = report.error;
  }
  ::close(channel[0]);
  return started;
}

}  // namespace quillon::platform
