// The polling worker's rounds as its clients meet them: a client's Poll runs without the
// worker's lock, so another client comes and goes while it runs, and only the client's own
// Remove waits for it; one thread at a time polls, though the last client goes on one thread
// while another adds one; a worker whose clients want no Poll sleeps until woken, and
// WakeIfAsleep wakes it only then.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <deque>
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

// What every Poll of a worker's clients met: another Poll of the same worker (a second thread),
// or its client already removed.
struct PollRecord {
  std::atomic<int> running{0}, overlaps{0}, afterRemove{0};
};

// Polls slowly, as a tick with work does; Removed marks the return of its Remove.
class SlowClient final : public PollingWorker::Client {
 public:
  explicit SlowClient(PollRecord& record) : record_(record) {}
  bool Poll() override {
    ++inPoll_;
    if (removed_.load()) ++record_.afterRemove;
    if (record_.running.fetch_add(1) != 0) ++record_.overlaps;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    record_.running.fetch_sub(1);
    ++polls_;
    --inPoll_;
    return true;
  }
  void Removed() {
    if (inPoll_.load() != 0) ++record_.afterRemove;
    removed_.store(true);
  }
  int Polls() const { return polls_.load(); }

 private:
  PollRecord& record_;
  std::atomic<int> inPoll_{0}, polls_{0};
  std::atomic<bool> removed_{false};
};

// Two threads take turns: in each round the worker's only client, being polled, leaves on one
// thread while the other thread's client comes, as soon as the first is gone. The clients are
// kept (not freed) so that a late Poll shows as a count.
TEST(PollingWorkerThreadTest, ALastClientLeavingAsAnotherComesLeavesOneThreadPollingThreadTest) {
  constexpr int kRounds = 200;
  PollingWorker worker("test worker", std::chrono::milliseconds(0));
  PollRecord record;
  std::deque<SlowClient> clients;  // round r's newcomer is clients[r + 1]
  for (int r = 0; r <= kRounds; ++r) clients.emplace_back(record);
  worker.Add(&clients[0]);
  std::barrier roundStart(2);
  const auto takeTurns = [&](int parity) {
    for (int r = 0; r < kRounds; ++r) {
      roundStart.arrive_and_wait();
      if (r % 2 == parity) {
        worker.Remove(&clients[r]);
        clients[r].Removed();
      } else {
        while (worker.IsRegistered(&clients[r])) std::this_thread::yield();
        worker.Add(&clients[r + 1]);
        // Polled before the round ends, so that the next one's leaver is being polled.
        while (clients[r + 1].Polls() == 0) std::this_thread::yield();
      }
    }
  };
  std::thread other(takeTurns, 1);
  takeTurns(0);
  other.join();
  worker.Remove(&clients[kRounds]);
  clients[kRounds].Removed();
  // Late Polls have had their chance.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(record.overlaps.load(), 0) << "two Polls of one worker at once";
  EXPECT_EQ(record.afterRemove.load(), 0) << "a client polled after its Remove returned";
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
