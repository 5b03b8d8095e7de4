// The polling worker's rounds as its clients meet them: a client's Poll runs without the
// worker's lock, so another client comes and goes while it runs, and only the client's own
// Remove waits for it; a worker whose clients want no Poll sleeps until woken, and WakeIfAsleep
// wakes it only then.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/threads/Locks.h"
#include "platform/threads/PollingWorker.h"

namespace quillon::platform::polling_worker_tests {
namespace {

constexpr auto kPoll = std::chrono::milliseconds(5);

// Stays inside its Poll until released.
class HeldClient final : public PollingWorker::Client {
 public:
  bool Poll() override {
    entered.store(true);
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }
  std::atomic<bool> entered{false}, released{false};
};

// Counts its Polls; wants the next one at the interval only while `wanting`.
class CountingClient final : public PollingWorker::Client {
 public:
  bool Poll() override {
    ++polls;
    return true;
  }
  std::chrono::milliseconds NextPoll(std::chrono::milliseconds interval) override {
    return wanting.load() ? interval : PollingWorker::kUntilWoken;
  }
  std::atomic<int> polls{0};
  std::atomic<bool> wanting{false};
};

TEST(PollingWorkerThreadTest, AClientsLongPollHoldsUpOnlyItsOwnRemove) {
  PollingWorker worker("test worker", kPoll);
  HeldClient held;
  worker.Add(&held);
  ASSERT_TRUE(WaitUntil([&] { return held.entered.load(); }, 2000, kPoll));
  // Another client comes, is polled and goes while the first one's Poll runs on.
  std::future<void> other = std::async(std::launch::async, [&] {
    CountingClient client;
    worker.Add(&client);
    worker.Remove(&client);
  });
  const bool otherDone = other.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  std::future<void> removing = std::async(std::launch::async, [&] { worker.Remove(&held); });
  const bool removedEarly =
      removing.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready;
  held.released.store(true);
  removing.get();
  other.get();
  EXPECT_TRUE(otherDone) << "another client's Add and Remove waited for the Poll";
  EXPECT_FALSE(removedEarly) << "the client went while its Poll ran";
  EXPECT_FALSE(worker.IsRunning());
}

TEST(PollingWorkerThreadTest, AWorkerWhoseClientsWantNoPollSleepsUntilWoken) {
  PollingWorker worker("test worker", kPoll);
  CountingClient client;
  worker.Add(&client);
  ASSERT_TRUE(WaitUntil([&] { return client.polls.load() == 1; }, 2000, kPoll));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(client.polls.load(), 1) << "polled while it wanted no Poll";
  worker.WakeIfAsleep();
  ASSERT_TRUE(WaitUntil([&] { return client.polls.load() == 2; }, 2000, kPoll));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(client.polls.load(), 2) << "polled again unwoken";
  // Wanting Polls, it gets them at the interval.
  client.wanting.store(true);
  worker.WakeIfAsleep();
  ASSERT_TRUE(WaitUntil([&] { return client.polls.load() >= 12; }, 2000, kPoll));
  worker.Remove(&client);
}

}  // namespace
}  // namespace quillon::platform::polling_worker_tests
