#pragma once
// For a test whose subject is process-wide state (shared tables, the skin manager): runs `body`
// in a new run of the test program holding only this test, so that it sees the state a process
// of its own starts with, however many tests ran before it in this one.

#include <gtest/gtest.h>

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

}  // namespace quillon::test
