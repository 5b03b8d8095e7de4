#include "tests/support/TerminalChild.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quillon::test {
namespace {

// Appends what the terminal holds, waiting up to `waitMs` for it; false when nothing came.
bool ReadAvailable(int terminal, std::string& output, int waitMs) {
  pollfd ready{terminal, POLLIN, 0};
  if (::poll(&ready, 1, waitMs) <= 0) return false;
  char buffer[4096];
  const ssize_t got = ::read(terminal, buffer, sizeof buffer);
  if (got <= 0) return false;
  output.append(buffer, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

TerminalRun RunInOwnTerminal(const std::function<int()>& body, std::chrono::seconds limit) {
  TerminalRun run;
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    const int status = body();
    std::fflush(nullptr);
    std::_Exit(status);
  }
  if (pid < 0) return run;
  // The child's terminal is read all along: a full one would stop its writes.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  bool ended = false;
  while (!(ended = ::waitpid(pid, &status, WNOHANG) == pid) &&
         std::chrono::steady_clock::now() < deadline)
    ReadAvailable(terminal, run.output, 20);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  // What it wrote last; a process it left may hold the terminal open, so nothing waits for more.
  while (ReadAvailable(terminal, run.output, 0)) {
  }
  ::close(terminal);
  run.status = ended ? status : -1;
  return run;
}

}  // namespace quillon::test
