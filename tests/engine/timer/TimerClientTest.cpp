/*
 * Checks that timer clients share one timer per thread, using a clock that is moved by hand so
 * that no test waits. Starting a client registers it with the manager, pumping the clock calls the
 * registered clients in turn, and their letters in a common log show who was called and in what
 * order. The manager and the pump are reached through Instance and outlive a single test, so a
 * test must leave no client or changed interval behind.
 */
#include "engine/timer/TimerClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "tests/support/ManualTimerClock.h"

namespace quillon {
namespace {

// Writes its letter on a tick and then returns what the given function answers; false asks to be
// dropped. The log is held by reference and must outlive the client.
class Client final : public TimerClient {
 public:
  Client(
      std::string& log, char name, std::function<bool()> answer = [] { return true; })
      : log_(log), name_(name), answer_(std::move(answer)) {}
  bool OnTimerTick() override {
    // Logged before the answer is computed, so an answer that looks at the log already sees this
    // tick.
    log_ += name_;
    return answer_();
  }

 private:
  std::string& log_;
  char name_;
  std::function<bool()> answer_;
};

class TimerClientTest : public ::testing::Test {
 protected:
  // Restores the interval because the manager keeps it after the test. Clients local to a test
  // body are already gone by then.
  ~TimerClientTest() override { manager.SetInterval(TimerManager::kDefaultIntervalMs); }
  platform::TimerPump& pump = platform::TimerPump::Instance();
  TimerManager& manager = TimerManager::Instance();
  test::ManualTimerClock clock;
  std::string log;
};

TEST_F(TimerClientTest, FirstClientStartsTheSharedTimerAndTheLastToLeaveStopsIt) {
  EXPECT_EQ(manager.IntervalMs(), 50);
  Client a(log, 'a');
  {
    Client b(log, 'b');
    a.StartTimer();
    // The second start must not register the client twice, as the count below shows.
    a.StartTimer();
    EXPECT_EQ(manager.ClientCount(), 1u);
    EXPECT_EQ(pump.MillisecondsToNextTick(), 50);
    b.StartTimer();
    EXPECT_EQ(clock.AdvanceAndPump(50), 1) << "one timer for every client";
    EXPECT_EQ(log, "ab");
    a.StopTimer();
    EXPECT_TRUE(manager.IsRunning());
  }
  // Leaving the block destroyed b without a StopTimer call, so its destruction must have
  // unregistered it.
  EXPECT_FALSE(manager.IsRunning());
  EXPECT_FALSE(pump.HasTimers());
}

TEST_F(TimerClientTest, ClientAnsweringFalseIsDroppedAndTheLastOneTakesTheTimerWithIt) {
  int bTicks = 0;
  Client a(log, 'a', [&] { return log.size() < 4; });
  // Answers false on its first tick. It is dropped in the middle of the round, and c behind it
  // must still be called.
  Client b(log, 'b', [&] { return ++bTicks > 1; });
  Client c(log, 'c');
  a.StartTimer();
  b.StartTimer();
  c.StartTimer();
  clock.AdvanceAndPump(50);
  EXPECT_EQ(log, "abc");
  EXPECT_FALSE(manager.IsRegistered(&b));
  c.StopTimer();
  clock.AdvanceAndPump(50);  // a answers false: its log is "abca"
  EXPECT_EQ(log, "abca");
  EXPECT_EQ(manager.ClientCount(), 0u);
  EXPECT_FALSE(pump.HasTimers());
  EXPECT_EQ(clock.AdvanceAndPump(50), 0);
}

TEST_F(TimerClientTest, IntervalSetWithoutClientsIsUsedByTheNextStart) {
  Client a(log, 'a');
  a.SetInterval(24);
  EXPECT_FALSE(manager.IsRunning());
  a.StartTimer();
  EXPECT_EQ(pump.MillisecondsToNextTick(), 24);
  clock.AdvanceAndPump(24);
  EXPECT_EQ(log, "a");
}

TEST_F(TimerClientTest, NewIntervalRestartsARunningTimer) {
  Client a(log, 'a');
  a.StartTimer();
  // 30 of the 50 ms have passed. The new interval counts from the change, so the tick comes at 30
  // + 24 = 54.
  clock.AdvanceAndPump(30);
  a.SetInterval(24);
  EXPECT_EQ(pump.MillisecondsToNextTick(), 24);
  EXPECT_EQ(clock.AdvanceAndPump(20), 0);  // the old timer would have fired at 50
  EXPECT_EQ(clock.AdvanceAndPump(4), 1);
}

TEST_F(TimerClientTest, ClientDestroyedDuringAnotherTickIsNotCalled) {
  auto* victim = new Client(log, 'v');
  // The killer starts first and so ticks first, deleting the victim while the round is still
  // running. The manager must not go on to call the freed object.
  Client killer(log, 'k', [&] {
    delete victim;
    victim = nullptr;
    return true;
  });
  killer.StartTimer();
  victim->StartTimer();
  clock.AdvanceAndPump(50);
  EXPECT_EQ(log, "k");
  EXPECT_EQ(manager.ClientCount(), 1u);
}

// A client belongs to the thread that started it last; each thread's pump ticks its own clients,
// and a thread's timer goes with its last client.
TEST_F(TimerClientTest, AClientTicksOnlyOnTheThreadThatStartedItThreadTest) {
  Client a(log, 'a');
  Client b(log, 'b');
  a.StartTimer();
  b.StartTimer();
  std::thread([&] {
    // Starting b again here moves it from the main thread to this one, so the pump below finds
    // only b's timer.
    b.StartTimer();
    EXPECT_EQ(clock.AdvanceAndPump(50), 1);
  }).join();
  EXPECT_EQ(log, "b");
  // The other thread already moved the shared clock by 50 ms, so a is due here without a further
  // advance.
  EXPECT_EQ(clock.AdvanceAndPump(0), 1);
  EXPECT_EQ(log, "ba");
  b.StopTimer();
  EXPECT_EQ(manager.ClientCount(), 1u);
  a.StopTimer();
  EXPECT_FALSE(manager.IsRunning());
}

}  // namespace
}  // namespace quillon
