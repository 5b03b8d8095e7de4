/*
 * Queues parameter changes on the engine and checks when, and in what order, a block applies them.
 * Each change stamps itself from one shared counter as it is applied, so the stamps read after a
 * block show both order and loss. The counter outlives a test, so each test sets it back to 0
 * before queuing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "tests/engine/core/ProbeModule.h"

namespace quillon::test {
namespace {

struct Change : QueuedParameter {
  void ApplyQueued(QnAudioMaster&) override { order = next++; }
  // Stays -1 until the change is applied, which is how the tests tell a waiting or refused change
  // from an applied one.
  int order = -1;
  // A plain int is enough: writer threads just queue, and the stamping happens inside Process on
  // the test's own thread.
  static inline int next = 0;
};

// The changes applied before the first module of the block ran.
int AppliedBeforeTheGraph(EngineFixture& fx, std::vector<Change>& changes) {
  ProbeModule& m = fx.AddProbe(1);
  int applied = -1;
  m.onProcess = [&](ProbeModule&, std::int32_t, std::int32_t) {
    // Counts at the probe's first call only, so changes applied later in the block cannot raise
    // the result.
    if (applied < 0)
      applied = static_cast<int>(std::count_if(changes.begin(), changes.end(),
                                               [](const Change& c) { return c.order >= 0; }));
  };
  fx.engine.Process(96);
  // The hook refers to locals of this function while the probe stays in the fixture, so it must go
  // before a later block runs.
  m.onProcess = nullptr;
  return applied;
}

TEST(HostParameterRing, AFullRingRefusesTheNextChangeAndLosesNone) {
  EngineFixture fx;
  Change::next = 0;
  std::vector<Change> changes(HostParameterRing::kSlots + 1);
  for (std::size_t i = 0; i < HostParameterRing::kSlots; ++i)
    ASSERT_TRUE(fx.engine.QueueParameter(&changes[i])) << i;
  EXPECT_FALSE(fx.engine.QueueParameter(&changes.back()));

  EXPECT_EQ(AppliedBeforeTheGraph(fx, changes), static_cast<int>(HostParameterRing::kSlots));
  for (std::size_t i = 0; i < HostParameterRing::kSlots; ++i) EXPECT_EQ(changes[i].order, int(i));
  EXPECT_EQ(changes.back().order, -1);

  EXPECT_TRUE(fx.engine.QueueParameter(&changes.back()));  // room again after the block
  fx.engine.Process(96);
  // The refused attempt used no stamp: the first kSlots changes took 0 to kSlots - 1, so this one
  // gets kSlots.
  EXPECT_EQ(changes.back().order, static_cast<int>(HostParameterRing::kSlots));
}

TEST(HostParameterRing, ChangesQueuedWhileStoppedAreAppliedOnTheFirstRunningBlock) {
  EngineFixture fx;
  fx.engine.SetRunning(false);
  Change::next = 0;
  std::vector<Change> changes(2);
  ASSERT_TRUE(fx.engine.QueueParameter(&changes[0]));
  ASSERT_TRUE(fx.engine.QueueParameter(&changes[1]));
  fx.engine.Process(96);
  EXPECT_EQ(changes[0].order, -1);  // not while stopped
  fx.engine.SetRunning(true);
  EXPECT_EQ(AppliedBeforeTheGraph(fx, changes), 2);  // no further change needed to release them
  EXPECT_EQ(changes[0].order, 0);
  EXPECT_EQ(changes[1].order, 1);
}

TEST(HostParameterRingThreadTest, FourWritersFillTheRingAndEveryChangeIsAppliedOnceInOrder) {
  constexpr int kThreads = 4, kEach = 256;
  EngineFixture fx;
  Change::next = 0;
  std::vector<Change> changes(kThreads * kEach);
  std::atomic<bool> go{false};
  std::atomic<int> refused{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      // No block runs meanwhile, so the ring must hold all 4 * 256 = 1024 changes for none to be
      // refused.
      for (int i = 0; i < kEach; ++i)
        if (!fx.engine.QueueParameter(&changes[t * kEach + i])) ++refused;
    });
  go = true;
  for (auto& w : writers) w.join();
  EXPECT_EQ(refused.load(), 0);

  EXPECT_EQ(AppliedBeforeTheGraph(fx, changes), kThreads * kEach);
  // Order is checked within each writer only, as the writers may interleave freely.
  for (int t = 0; t < kThreads; ++t)
    for (int i = 1; i < kEach; ++i)
      EXPECT_LT(changes[t * kEach + i - 1].order, changes[t * kEach + i].order);
}

TEST(HostParameterRingThreadTest, WritersRacingTheAudioThreadLoseNothing) {
  constexpr int kThreads = 3, kEach = 2000;
  EngineFixture fx;
  Change::next = 0;
  std::vector<Change> changes(kThreads * kEach);
  std::atomic<int> done{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        while (!fx.engine.QueueParameter(&changes[t * kEach + i])) std::this_thread::yield();
      ++done;
    });
  while (done.load() < kThreads) fx.engine.Process(96);
  for (auto& w : writers) w.join();
  // A writer can queue its last change after the loop's final block has emptied the ring, so one
  // more block is needed.
  fx.engine.Process(96);
  EXPECT_EQ(Change::next, kThreads * kEach);
  for (const Change& c : changes) EXPECT_GE(c.order, 0);
}

}  // namespace
}  // namespace quillon::test
