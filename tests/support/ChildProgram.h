#pragma once
// Runs one of our programs as a user would start it: with an empty environment (no
// LD_LIBRARY_PATH, no PATH), so that what it needs must come with it, or with the environment a
// test gives, collecting what it says.

#include <string>
#include <vector>

namespace quillon::test {

// Starts argv[0] with its arguments and waits for it; its exit status, or -1 when it could not
// start or did not exit normally.
int RunWithEmptyEnvironment(std::vector<std::string> argv);

struct ProgramRun {
  int status = -1;     // as RunWithEmptyEnvironment answers
  std::string output;  // standard output and standard error, as they came
};

// Starts argv[0] (a path) with `environment` ("NAME=value" entries), or this process's own when
// none is given, reading nothing (its input is /dev/null), and waits for it.
ProgramRun RunCollecting(std::vector<std::string> argv,
                         const std::vector<std::string>* environment = nullptr);

}  // namespace quillon::test
