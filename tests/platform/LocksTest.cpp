#include "platform/threads/Locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quillon::platform {
namespace {

TEST(WaitUntil, AsksOnceThenOncePerTryAndReportsTheOutcome) {
  int asked = 0;
  EXPECT_FALSE(WaitUntil([&] { return ++asked > 100; }, 3, std::chrono::milliseconds(0)));
  EXPECT_EQ(asked, 4);  // the first look plus one per try: the wait is bounded

  asked = 0;
  EXPECT_TRUE(WaitUntil([&] { return ++asked == 3; }, 1000, std::chrono::milliseconds(0)));
  EXPECT_EQ(asked, 3);  // stops as soon as it holds
}

TEST(WaitUntilThreadTest, SeesAFlagSetByAnotherThread) {
  std::atomic<bool> insideBlock{true};
  std::thread audio([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    insideBlock.store(false, std::memory_order_release);
  });
  EXPECT_TRUE(WaitUntil([&] { return !insideBlock.load(std::memory_order_acquire); }, 1000,
                        std::chrono::milliseconds(5)));
  audio.join();
}

}  // namespace
}  // namespace quillon::platform
