/*
 * Drives a timer pump with a hand-set clock, so that due times are exact and no test sleeps.
 * Timers are set with a period and a callback; advancing `now` and pumping runs those that are due
 * and answers how many ran. The callbacks write to `log` or to counters, which show order and
 * number.
 */
#include "platform/timer/TimerPump.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace quillon::platform {
namespace {

class TimerPumpTest : public ::testing::Test {
 protected:
  TimerPumpTest() {
    pump.SetClock([this] { return now; });
  }
  int advance(std::int64_t ms) {
    now += ms;
    return pump.Pump();
  }
  std::int64_t now = 0;
  TimerPump pump;
  std::string log;
};

TEST_F(TimerPumpTest, TimerFiresOncePerPumpWhenDueWithoutMakingUpMissedPeriods) {
  pump.SetTimer(24, [&] { log += 'a'; });
  EXPECT_EQ(advance(23), 0);
  EXPECT_EQ(advance(1), 1);    // t = 24
  EXPECT_EQ(advance(100), 1);  // t = 124: four periods missed, one tick
  // The next period starts at the late tick: 124 + 24 = 148. Kept to the original grid, the next
  // tick would come at 144, after 20.
  EXPECT_EQ(pump.MillisecondsToNextTick(), 24);
  EXPECT_EQ(advance(23), 0);
  EXPECT_EQ(advance(1), 1);
  EXPECT_EQ(log, "aaa");
}

TEST_F(TimerPumpTest, TicksRunInSetOrderAndMayKillTimers) {
  // Declared before the first timer because that callback captures it by reference; the id is
  // filled in below, before any pump runs.
  TimerPump::TimerId second = 0;
  const TimerPump::TimerId first = pump.SetTimer(10, [&] {
    log += '1';
    pump.KillTimer(second);
  });
  second = pump.SetTimer(10, [&] { log += '2'; });
  pump.SetTimer(10, [&] {
    log += '3';
    pump.KillTimer(first);
  });
  EXPECT_EQ(advance(10), 2);
  EXPECT_EQ(log, "13");
  EXPECT_FALSE(pump.KillTimer(first));
  EXPECT_TRUE(pump.HasTimers());
}

TEST_F(TimerPumpTest, PumpCalledFromInsideATickRunsNothing) {
  int nested = -1;
  pump.SetTimer(5, [&] {
    log += 't';
    // Makes this timer due again, so the inner pump's 0 comes from the nesting and not from a lack
    // of work.
    now += 50;
    nested = pump.Pump();
  });
  advance(5);
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(log, "t");
}

TEST_F(TimerPumpTest, NewClockKeepsTheTimeATimerStillHadToWait) {
  const TimerPump::TimerId id = pump.SetTimer(50, [&] { log += 'a'; });
  advance(20);
  std::int64_t other = 5000;
  pump.SetClock([&] { return other; });
  EXPECT_EQ(pump.MillisecondsToNextTick(), 30);
  pump.KillTimer(id);
  EXPECT_EQ(pump.MillisecondsToNextTick(), -1);
  EXPECT_FALSE(pump.HasTimers());
}

// Like a thread timer: a pump runs the timers of the thread that calls it, never another's.
TEST_F(TimerPumpTest, EachThreadPumpsOnlyItsOwnTimersThreadTest) {
  int mine = 0, theirs = 0;
  pump.SetTimer(10, [&] { ++mine; });
  std::thread([&] {
    pump.SetTimer(10, [&] { ++theirs; });
    EXPECT_EQ(advance(10), 1);
    EXPECT_EQ(pump.MillisecondsToNextTick(), 10);
  }).join();
  EXPECT_EQ(mine, 0);
  EXPECT_EQ(theirs, 1);
  // The clock still stands at 10: this thread's timer stayed due while the other thread pumped.
  EXPECT_EQ(pump.Pump(), 1);
  EXPECT_EQ(mine, 1);
  EXPECT_EQ(theirs, 1);
}

}  // namespace
}  // namespace quillon::platform
