/*
 * Starts the take host as a child process with a preloaded library, and can run it to its end and
 * collect its standard error through a pipe. RunTakeHost builds on StartTakeHost, and Exited
 * judges the result.
 */
#include "tests/plugin/support/TakeHostProcess.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace quillon::test {

std::unique_ptr<ForkedChild> StartTakeHost(const std::filesystem::path& plugin, std::int32_t blocks,
                                           std::int32_t notes, const char* then,
                                           const std::vector<std::string>& settings, int errorFd,
                                           std::int32_t rate) {
  std::vector<std::string> args = {QUILLON_TEST_TAKE_HOST, plugin.string(), std::to_string(blocks),
                                   std::to_string(notes), then};
  if (rate > 0) args.push_back(std::to_string(rate));
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) environment.push_back(*variable);
  environment.push_back("LD_PRELOAD=" QUILLON_TEST_REFUSING_FS);
  environment.insert(environment.end(), settings.begin(), settings.end());
  std::vector<char*> argv, envp;
  // These pointers lead into the strings of args and environment, so neither vector may change
  // from here until execve, which stops at the null ending each list.
  for (std::string& arg : args) argv.push_back(arg.data());
  for (std::string& variable : environment) envp.push_back(variable.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  return std::make_unique<ForkedChild>([&] {
    if (errorFd >= 0) ::dup2(errorFd, STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    // Reached only when execve failed; status 127 makes Exited false.
    std::_Exit(127);
  });
}

HostRun RunTakeHost(const std::filesystem::path& plugin, std::int32_t blocks, std::int32_t notes,
                    const char* then, const std::vector<std::string>& settings, std::int32_t rate) {
  int said[2];
  // Close-on-exec keeps both pipe ends out of the host's program; the copy that dup2 puts on
  // standard error lacks the flag and stays open.
  if (::pipe2(said, O_CLOEXEC) != 0) return {};
  HostRun run;
  {
    const std::unique_ptr<ForkedChild> host =
        StartTakeHost(plugin, blocks, notes, then, settings, said[1], rate);
    ::close(said[1]);
    run.status = host->Wait(std::chrono::seconds(60));
  }
  char buffer[4096];
  // read answers 0 only once no write end is open, hence the parent's close of said[1] before the
  // wait.
  for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
    run.told.append(buffer, static_cast<std::size_t>(n));
  ::close(said[0]);
  return run;
}

bool Exited(const HostRun& run) {
  return run.status && WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == 0;
}

}  // namespace quillon::test
