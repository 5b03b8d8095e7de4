#include "tests/support/ForkedChild.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

namespace quillon::test {

ForkedChild::ForkedChild(const std::function<void()>& body) : pid_(::fork()) {
  if (pid_ == 0) {
    body();
    std::_Exit(0);
  }
}

ForkedChild::~ForkedChild() { Kill(); }

std::optional<int> ForkedChild::Wait(std::chrono::seconds limit) {
  int status = 0;
  if (!WaitFor([&] { return ::waitpid(pid_, &status, WNOHANG) != 0; }, limit)) {
    Kill();
    return std::nullopt;
  }
  pid_ = -1;
  return status;
}

void ForkedChild::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool WaitFor(const std::function<bool()>& ready, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void LimitFileSize(std::int64_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace quillon::test
