#pragma once
// Runs one of our programs as a user would start it, with an empty environment (no
// LD_LIBRARY_PATH, no PATH), so that what it needs must come with it.

#include <string>
#include <vector>

namespace quillon::test {

// Starts argv[0] with its arguments and waits for it; its exit status, or -1 when it could not
// start or did not exit normally.
int RunWithEmptyEnvironment(std::vector<std::string> argv);

}  // namespace quillon::test
