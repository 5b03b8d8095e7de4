// The numbers of changes never run out, and a copy's value and number are read as one: across
// the 32-bit range a value held since the first change still yields to every later one, and
// readers on other threads never see a value beside a number that is not its own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "engine/patch/ChangeStamp.h"

namespace quillon::test {
namespace {

constexpr ChangeStamp k2To31 = ChangeStamp{1} << 31, k2To32 = ChangeStamp{1} << 32;

// Each change's value tells its number, so that a read shows whether the two belong together.
float ValueOf(ChangeStamp stamp) { return static_cast<float>(stamp % 1000003) / 1000003.0f; }

TEST(ChangeStampThreadTest, AValueHeldSinceTheFirstChangeYieldsAcrossThe32BitRange) {
  // (held, incoming, taken): the old serial order refused the rows past 2^31 apart.
  const struct {
    ChangeStamp held, incoming;
    bool taken;
  } cases[] = {{1, 2, true},
               {2, 1, false},
               {1, k2To31 + 5, true},
               {1, k2To32 + 3, true},
               {k2To32 - 1, k2To32 + 1, true},
               {k2To32 + 1, k2To32 - 1, false},
               {k2To31 + 5, 1, false},
               {kNoStamp, 7, true},
               {7, kNoStamp, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.held << " then " << c.incoming);
    EXPECT_EQ(StampTakes(c.held, c.incoming), c.taken);
    StampedValue value;
    ASSERT_TRUE(value.Offer(0.25f, c.held));
    EXPECT_EQ(value.Offer(0.75f, c.incoming), c.taken);
    float read = 0.0f;
    ChangeStamp stamp = kNoStamp;
    ASSERT_TRUE(value.Load(read, stamp));
    EXPECT_EQ(read, c.taken ? 0.75f : 0.25f);
    EXPECT_EQ(stamp, c.taken && c.incoming != kNoStamp ? c.incoming : c.held);
  }
}

TEST(ChangeStampThreadTest, TheCounterGoesOnPastThe32BitRange) {
  ChangeOrder order(k2To32 - 3);
  std::vector<ChangeStamp> taken;
  for (int i = 0; i < 6; ++i) taken.push_back(order.Next());
  EXPECT_EQ(taken.front(), k2To32 - 2);
  for (std::size_t i = 1; i < taken.size(); ++i) {
    EXPECT_EQ(taken[i], taken[i - 1] + 1) << "no number skipped, none is 0";
    EXPECT_TRUE(StampTakes(taken[i - 1], taken[i]));
    EXPECT_FALSE(StampTakes(taken[i], taken[i - 1]));
  }
}

// Writers on three threads offer numbers from one counter (started near 2^32, so the low halves
// wrap midway), readers load pairs (one as a change is stored, one the value stored whole): every pair read is a change's own value and number, numbers
// read never go back, and the copy ends on the newest change.
TEST(ChangeStampThreadTest, ReadersOfAValueOfferedOnThreeThreadsGetPairsThatBelongTogether) {
  constexpr int kPerWriter = 20000;
  ChangeOrder order(k2To32 - kPerWriter);
  StampedValue value;
  std::atomic<ChangeStamp> newest{kNoStamp};
  std::atomic<bool> done{false};
  std::atomic<int> mismatched{0}, backwards{0}, loads{0};
  std::vector<std::thread> readers;
  for (const bool whole : {false, true}) {
    readers.emplace_back([&, whole] {
      ChangeStamp last = kNoStamp;
      while (!done.load()) {
        float read = 0.0f;
        ChangeStamp stamp = kNoStamp;
        if (whole)
          value.LoadWhole(read, stamp);  // never refuses: the value stored whole
        else if (!value.Load(read, stamp))
          continue;
        loads.fetch_add(1);
        if (stamp != kNoStamp && read != ValueOf(stamp)) mismatched.fetch_add(1);
        if (stamp < last) backwards.fetch_add(1);
        last = stamp;
      }
    });
  }
  std::vector<std::thread> writers;
  for (int w = 0; w < 3; ++w) {
    writers.emplace_back([&] {
      for (int i = 0; i < kPerWriter; ++i) {
        const ChangeStamp stamp = order.Next();
        value.Offer(ValueOf(stamp), stamp);
        ChangeStamp seen = newest.load();
        while (seen < stamp && !newest.compare_exchange_weak(seen, stamp)) {
        }
      }
    });
  }
  for (std::thread& t : writers) t.join();
  done.store(true);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(mismatched.load(), 0) << "values read beside another change's number";
  EXPECT_EQ(backwards.load(), 0) << "numbers read going back";
  EXPECT_GT(loads.load(), 0);
  float read = 0.0f;
  ChangeStamp stamp = kNoStamp;
  ASSERT_TRUE(value.Load(read, stamp));
  EXPECT_EQ(stamp, newest.load());
  EXPECT_GT(stamp, k2To32);
  EXPECT_EQ(read, ValueOf(stamp));
  EXPECT_EQ(value.Value(), ValueOf(stamp));
}

}  // namespace
}  // namespace quillon::test
