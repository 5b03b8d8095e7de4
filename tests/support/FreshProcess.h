#pragma once
// For a test whose subject is process-wide state (shared tables, the skin manager): runs `body`
// in a new run of the test program holding only this test, so that it sees the state a process
// of its own starts with, however many tests ran before it in this one.
// For a test of a fault that hangs: InFreshProcessWithin ends that run after a bound, so that the
// fault fails the test instead of stopping the test run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace quillon::test {

template <class Body>
void InFreshProcess(Body body) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        body();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

// As InFreshProcess, with the run ended (and the test failed, saying so) when `body` has not
// returned after `seconds`. Choose a bound far above the body's time on a loaded machine.
template <class Body>
void InFreshProcessWithin(unsigned seconds, Body body) {
  InFreshProcess([&] {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // what fails in this run shows in the test's output
    std::signal(SIGALRM, [](int) {
      static constexpr char kSaid[] = "the test did not finish in time: it hangs\n";
      [[maybe_unused]] const auto written = write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
      std::_Exit(2);
    });
    alarm(seconds);
    body();
  });
}

}  // namespace quillon::test
