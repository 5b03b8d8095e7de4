#include "tests/support/ChildProgram.h"

#include <spawn.h>
#include <sys/wait.h>

namespace quillon::test {

int RunWithEmptyEnvironment(std::vector<std::string> argv) {
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  char* const noEnvironment[] = {nullptr};
  pid_t child = 0;
  if (posix_spawn(&child, args[0], nullptr, nullptr, args.data(), noEnvironment) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace quillon::test
