#include "tests/plugin/support/TakeHostProcess.h"

#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace quillon::test {

std::unique_ptr<ForkedChild> StartTakeHost(const std::filesystem::path& plugin, std::int32_t blocks,
                                           std::int32_t notes, const char* then,
                                           const std::vector<std::string>& settings, int errorFd) {
  std::vector<std::string> args = {QUILLON_TEST_TAKE_HOST, plugin.string(), std::to_string(blocks),
                                   std::to_string(notes), then};
  std::vector<std::string> environment;
  for (char** variable = environ; *variable; ++variable) environment.push_back(*variable);
  environment.push_back("LD_PRELOAD=" QUILLON_TEST_REFUSING_FS);
  environment.insert(environment.end(), settings.begin(), settings.end());
  std::vector<char*> argv, envp;
  for (std::string& arg : args) argv.push_back(arg.data());
  for (std::string& variable : environment) envp.push_back(variable.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  return std::make_unique<ForkedChild>([&] {
    if (errorFd >= 0) ::dup2(errorFd, STDERR_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    std::_Exit(127);
  });
}

}  // namespace quillon::test
