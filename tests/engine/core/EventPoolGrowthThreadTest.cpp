// The event pool grows without the audio thread allocating: the audio thread asks, the GUI thread
// builds a slab, the audio thread takes it in between blocks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/events/EventPool.h"

namespace quillon::test {
namespace {

TEST(EventPoolGrowth, AnEmptyPoolAsksAndTheGuiThreadsSlabIsTakenInBetweenBlocks) {
  EventPool pool(2);
  std::vector<TimedEvent*> held = {pool.Make(0, 50), pool.Make(0, 50)};
  EXPECT_EQ(pool.Make(0, 50), nullptr);
  pool.AdoptGrowth();  // nothing prepared yet: nothing changes
  EXPECT_EQ(pool.TotalEvents(), 2);
  pool.PrepareGrowth();
  EXPECT_EQ(pool.TotalEvents(), 2) << "the audio thread's list is left alone until it adopts";
  pool.AdoptGrowth();
  EXPECT_EQ(pool.TotalEvents(), 2 + EventPool::kDefaultEvents);
  EXPECT_EQ(pool.FreeEvents(), EventPool::kDefaultEvents);
  for (int i = 0; i < EventPool::kDefaultEvents; ++i) held.push_back(pool.Make(i, 51));
  EXPECT_EQ(held.back()->time, EventPool::kDefaultEvents - 1);
  for (TimedEvent* e : held) EventPool::Release(e);
  EXPECT_EQ(pool.FreeEvents(), pool.TotalEvents());

  pool.PrepareGrowth();  // no ask since: nothing is built
  pool.AdoptGrowth();
  EXPECT_EQ(pool.TotalEvents(), 2 + EventPool::kDefaultEvents);
  pool.RequestGrowth(10000);
  pool.RequestGrowth(20);  // the largest ask stands
  pool.PrepareGrowth();
  pool.AdoptGrowth();
  EXPECT_EQ(pool.TotalEvents(), 2 + EventPool::kDefaultEvents + 10000);
}

TEST(EventPoolGrowth, RoomCountsEventsTheReserveAndPayloadBlocksThatFit) {
  EventPool pool(10);
  EXPECT_TRUE(pool.HasRoom(6, 3, 4));
  EXPECT_FALSE(pool.HasRoom(7, 3, 4));
  // Six blocks of the largest classes hold 5000 bytes (four of 16 KiB, two of 64 KiB).
  EXPECT_TRUE(pool.HasRoom(6, 5000, 0));
  EXPECT_FALSE(pool.HasRoom(7, 5000, 0));
  std::vector<EventPool::Payload> taken(6);
  const std::string bytes(5000, 'x');
  for (auto& p : taken) ASSERT_TRUE(pool.MakePayload(p, bytes.data(), 5000));
  EXPECT_FALSE(pool.HasRoom(1, 5000, 0));
  EXPECT_TRUE(pool.HasRoom(1, 4000, 0));
  pool.DropPayload(taken.front());
  EXPECT_TRUE(pool.HasRoom(1, 5000, 0));
  for (auto& p : taken) pool.DropPayload(p);
}

// The GUI thread prepares while the audio thread makes, releases and adopts: every event made is
// whole, and the pool ends with what both sides built.
TEST(EventPoolGrowth, SlabsHandedOverWhileTheAudioThreadRunsThreadTest) {
  EventPool pool(64);
  std::atomic<bool> done{false};
  std::thread gui([&] {
    while (!done.load()) {
      pool.PrepareGrowth();
      std::this_thread::yield();
    }
  });
  std::vector<TimedEvent*> held;
  held.reserve(200000);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::int64_t made = 0;
  // Keeps asking until four slabs came in, or the deadline passed.
  while (pool.TotalEvents() < 64 + 4 * EventPool::kDefaultEvents &&
         std::chrono::steady_clock::now() < deadline) {
    pool.AdoptGrowth();
    for (int i = 0; i < 100; ++i) {
      TimedEvent* e = pool.Make(made, 52, static_cast<std::int32_t>(made));
      if (!e) break;
      ASSERT_EQ(e->next, nullptr);
      held.push_back(e);
      ++made;
    }
    std::this_thread::yield();
  }
  done.store(true);
  gui.join();
  EXPECT_GE(pool.TotalEvents(), 64 + 4 * EventPool::kDefaultEvents);
  for (std::size_t i = 0; i < held.size(); ++i)
    ASSERT_EQ(held[i]->parm1, static_cast<std::int32_t>(i));
  for (TimedEvent* e : held) EventPool::Release(e);
  EXPECT_EQ(pool.FreeEvents(), pool.TotalEvents());
}

}  // namespace
}  // namespace quillon::test
