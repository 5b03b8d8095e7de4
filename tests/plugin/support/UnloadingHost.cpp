/*
 * Runs the unload host program on a bundle in a child process and turns the child's wait status
 * into a short text that a test can compare.
 */
#include "tests/plugin/support/UnloadingHost.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "tests/support/ForkedChild.h"

namespace quillon::test {

std::string UnloadHostEnd(const std::filesystem::path& bundle, const char* then) {
  const std::string host = QUILLON_TEST_UNLOAD_HOST;
  const std::string file = bundle.string();
  ForkedChild child([&] {
    ::execl(host.c_str(), host.c_str(), file.c_str(), then, static_cast<char*>(nullptr));
    // Reached only if execl fails: the caller then reads "exit status 127", and the exit handlers
    // inherited from the test do not run.
    std::_Exit(127);
  });
  const std::optional<int> status = child.Wait(std::chrono::seconds(120));
  if (!status) return "no end within 120 s";
  if (WIFEXITED(*status)) return "exit status " + std::to_string(WEXITSTATUS(*status));
  const int signal = WTERMSIG(*status);
  return "signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

}  // namespace quillon::test
