#pragma once
// A copy of the test process started from a terminal of its own: a forked child that leads a new
// session whose controlling terminal is a new pseudo-terminal, in that terminal's foreground, with
// the terminal as its standard input and output, as a host a user started from a shell. Test
// thread only.

#include <chrono>
#include <functional>
#include <string>

namespace quillon::test {

struct TerminalRun {
  int status = -1;     // the child's wait status; -1 when it had to be killed (past the limit)
  std::string output;  // what it wrote to its terminal
};

// Runs `body` in the child, which ends with the exit status `body` answers (its stdio flushed).
TerminalRun RunInOwnTerminal(const std::function<int()>& body, std::chrono::seconds limit);

}  // namespace quillon::test
