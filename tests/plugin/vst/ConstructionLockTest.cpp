// The process-wide construction lock: a second constructor waits for the first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "plugin/vst/ConstructionLock.h"

namespace quillon::test {
namespace {

TEST(ConstructionLockTest, SecondConstructionWaitsUntilTheFirstReleasesThreadTest) {
  auto first = std::make_unique<ConstructionLock>();
  std::atomic<bool> secondIn{false};
  std::thread other([&] {
    ConstructionLock second;
    secondIn = true;
  });
  // Several poll intervals: the second must still be waiting.
  std::this_thread::sleep_for(5 * kConstructionLockPoll);
  EXPECT_FALSE(secondIn);
  first.reset();
  other.join();
  EXPECT_TRUE(secondIn);
  EXPECT_FALSE(ConstructionLock::IsTaken());
}

TEST(ConstructionLockTest, ReleaseIsIdempotentAndAnExceptionReleasesToo) {
  {
    ConstructionLock lock;
    lock.Release();
    EXPECT_FALSE(ConstructionLock::IsTaken());
    ConstructionLock again;  // would wait for ever if the first still held it
    EXPECT_TRUE(ConstructionLock::IsTaken());
  }
  try {
    ConstructionLock lock;
    throw std::runtime_error("damaged project");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(ConstructionLock::IsTaken());
}

}  // namespace
}  // namespace quillon::test
