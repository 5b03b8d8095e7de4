/*
 * Exercises a bounded mailbox that hands raw pointers from posting threads to one draining thread.
 * The single-threaded tests fix what counts as full, duplicate, null and withdrawn. The threaded
 * ones check that no pointer is lost or delivered twice, and that an owner may delete an object
 * once Withdraw has returned. They steer the interleaving with atomic flags and yield loops.
 */
#include "engine/queue/PointerMailbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace quillon {
namespace {

// Sorts by address, so the tests compare which pointers arrived and don't depend on delivery
// order.
std::vector<int*> drain(PointerMailbox<int>& box) {
  std::vector<int*> out;
  box.Drain([&](int* p) { out.push_back(p); });
  std::sort(out.begin(), out.end());
  return out;
}

TEST(PointerMailboxTest, DeliversEachWaitingPointerOnceAndRefusesWhenFull) {
  int a = 0, b = 0, c = 0;
  PointerMailbox<int> box(2);
  EXPECT_TRUE(box.Post(&a));
  // A repeat takes no second slot: with capacity 2, &b still fits afterwards and &c is the first
  // to be refused.
  EXPECT_TRUE(box.Post(&a)) << "already waiting";
  EXPECT_TRUE(box.Post(&b));
  EXPECT_FALSE(box.Post(&c));
  EXPECT_FALSE(box.Post(nullptr));
  std::vector<int*> expected{&a, &b};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(drain(box), expected);
  EXPECT_TRUE(drain(box).empty());
  EXPECT_TRUE(box.Post(&c));
}

TEST(PointerMailboxTest, WithdrawnPointerIsNotDelivered) {
  int a = 0, b = 0;
  PointerMailbox<int> box;
  box.Post(&a);
  box.Post(&b);
  box.Withdraw(&a);
  EXPECT_EQ(drain(box), std::vector<int*>{&b});
}

TEST(PointerMailboxThreadTest, PointersPostedFromSeveralThreadsAllReachTheConsumer) {
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<int> items(kThreads * kEach);
  // 16 slots for 8000 pointers, so producers can meet a full box and have to retry.
  PointerMailbox<int> box(16);
  std::atomic<int> producersDone{0};
  std::vector<int> seen(items.size(), 0);
  std::vector<std::thread> producers;
  for (int t = 0; t < kThreads; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        int* item = &items[static_cast<std::size_t>(t * kEach + i)];
        while (!box.Post(item)) std::this_thread::yield();
      }
      ++producersDone;
    });
  }
  auto consume = [&](int* p) { ++seen[static_cast<std::size_t>(p - items.data())]; };
  while (producersDone.load() < kThreads) box.Drain(consume);
  for (auto& p : producers) p.join();
  // Picks up pointers posted after the loop's last Drain began; the joins ensure that nothing more
  // can arrive.
  box.Drain(consume);
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

// The object's owner withdraws and deletes it while the consumer is inside its delivery: the
// delete must wait until the consumer is done with it.
TEST(PointerMailboxThreadTest, WithdrawDuringADeliveryWaitsUntilTheConsumerIsDone) {
  // The flag lives outside the object, so it can still be read after the delete.
  struct Request {
    std::atomic<bool>* destroyed;
    ~Request() { destroyed->store(true); }
  };
  std::atomic<bool> destroyed{false}, inConsume{false}, withdrawing{false};
  auto* request = new Request{&destroyed};
  PointerMailbox<Request> box;
  box.Post(request);
  // Starts as true so that the test fails if the delivery never runs its check.
  bool usedAfterDelete = true;
  std::thread consumer([&] {
    box.Drain([&](Request* r) {
      inConsume = true;
      while (!withdrawing) std::this_thread::yield();
      // Gives Withdraw and the delete time to overtake the delivery, should Withdraw fail to wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      // The outside flag is tested first; when it is set, the short circuit keeps r from being
      // touched.
      usedAfterDelete = destroyed.load() || r->destroyed != &destroyed;
    });
  });
  while (!inConsume) std::this_thread::yield();
  // Must precede Withdraw: the delivery spins on this flag, and Withdraw waits for the delivery,
  // so the reverse order would hang both threads.
  withdrawing = true;
  box.Withdraw(request);
  delete request;
  consumer.join();
  EXPECT_FALSE(usedAfterDelete);
}

TEST(PointerMailboxTest, WithdrawFromInsideTheDeliveryDoesNotWait) {
  int a = 0;
  PointerMailbox<int> box;
  box.Post(&a);
  // A Withdraw that waited here would wait for its own caller and never return. The pointer still
  // counts as delivered, hence 1.
  EXPECT_EQ(box.Drain([&](int* p) { box.Withdraw(p); }), 1);
}

}  // namespace
}  // namespace quillon
