/*
 * Forks a copy of the test process for a body and collects its wait status; pid_ above zero marks
 * a child still to be reaped.
 */
#include "tests/support/ForkedChild.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "platform/threads/Locks.h"

namespace quillon::test {
namespace {
constexpr std::chrono::milliseconds kPoll{5};
}  // namespace

ForkedChild::ForkedChild(const std::function<void()>& body) : pid_(::fork()) {
  if (pid_ == 0) {
    body();
    // Skips the exit handlers and static destructors copied from the parent.
    std::_Exit(0);
  }
}

ForkedChild::~ForkedChild() { Kill(); }

std::optional<int> ForkedChild::Wait(std::chrono::seconds limit) {
  int status = 0;
  // 2 s gives 2000 / 5 = 400 tries.
  const int tries = static_cast<int>(std::chrono::milliseconds(limit) / kPoll);
  if (!platform::WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) != 0; }, tries, kPoll)) {
    Kill();
    return std::nullopt;
  }
  pid_ = -1;
  return status;
}

void ForkedChild::Kill() {
  // kill() with -1 would signal every process it may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void LimitFileSize(std::int64_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace quillon::test
