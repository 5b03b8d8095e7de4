// A shared table is filled once per process, read by every later user, and never read unfilled:
// when the shared one cannot be had, its holder gets a private copy with the same values.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "engine/master/SharedTable.h"
#include "tests/engine/core/ProbeModule.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kEntries = 16;

// Entry i holds i + 0.5; the counter counts the fills.
SharedTable::Fill Counting(std::int32_t& fills) {
  return [&fills](LookupTable& t) {
    ++fills;
    for (std::int32_t i = 0; i < t.GetSize(); ++i) t.SetValue(i, static_cast<float>(i) + 0.5f);
  };
}

void ExpectFilled(const SharedTable& table) {
  ASSERT_NE(table.Data(), nullptr);
  ASSERT_EQ(table.Table()->GetSize(), kEntries);
  EXPECT_TRUE(table.Table()->IsInitialised());
  for (std::int32_t i = 0; i < kEntries; ++i) EXPECT_EQ(table.Data()[i], i + 0.5f) << i;
}

TEST(SharedTable, TheFirstUserOfTheProcessFillsAndEveryOtherInstanceReadsTheSameTable) {
  EngineFixture one, two;
  ProbeModule& a = one.AddProbe(1);
  ProbeModule& b = two.AddProbe(1);
  std::int32_t fills = 0;
  SharedTable first, second, otherRate;
  first.Open(a, {u"shared-table test", kAnyRate, kEntries}, Counting(fills));
  second.Open(b, {u"shared-table test", kAnyRate, kEntries}, Counting(fills));
  EXPECT_EQ(fills, 1);
  ExpectFilled(second);
  EXPECT_EQ(second.Table(), first.Table());
  EXPECT_FALSE(second.IsPrivate());
  // A rate key is a different table.
  otherRate.Open(b, {u"shared-table test", 48000, kEntries}, Counting(fills));
  EXPECT_EQ(fills, 2);
  EXPECT_NE(otherRate.Table(), first.Table());
}

TEST(SharedTable, ATableOfTheSameNameWithAnotherSizeGivesAPrivateCopyAndIsLeftAsItWas) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  std::int32_t fills = 0;
  SharedTable small, mine;
  small.Open(m, {u"shared-table sized", kAnyRate, 4}, [](LookupTable& t) {
    for (std::int32_t i = 0; i < 4; ++i) t.SetValue(i, -1.0f);
  });
  mine.Open(m, {u"shared-table sized", kAnyRate, kEntries}, Counting(fills));
  EXPECT_TRUE(mine.IsPrivate());
  ExpectFilled(mine);
  for (std::int32_t i = 0; i < 4; ++i) EXPECT_EQ(small.Data()[i], -1.0f);
}

TEST(SharedTable, AFillThatThrowsGivesItsClaimBackToTheNextUser) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  SharedTable failed, next;
  const TableKey key{u"shared-table throwing", kAnyRate, kEntries};
  EXPECT_THROW(failed.Open(m, key, [](LookupTable&) { throw std::bad_alloc(); }), std::bad_alloc);
  EXPECT_EQ(failed.Data(), nullptr);
  std::int32_t fills = 0;
  next.Open(m, key, Counting(fills));
  EXPECT_EQ(fills, 1);
  EXPECT_FALSE(next.IsPrivate());
  ExpectFilled(next);
}

TEST(SharedTable, AFillThatNeverFinishesIsWaitedForBoundedlyAndThenCopiedPrivately) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  LookupTable* stuck =
      m.AllocateSharedFloatTable(u"shared-table stuck", kAnyRate, kEntries, true, true);
  ASSERT_NE(stuck, nullptr);
  ASSERT_TRUE(stuck->ClaimFill());  // a filler that never marks it ready
  std::int32_t fills = 0;
  SharedTable mine;
  mine.Open(m, {u"shared-table stuck", kAnyRate, kEntries}, Counting(fills));
  EXPECT_TRUE(mine.IsPrivate());
  ExpectFilled(mine);
  EXPECT_FALSE(stuck->IsInitialised());
}

TEST(SharedTable, IntegerTablesKeepRawWords) {
  EngineFixture fx;
  ProbeModule& m = fx.AddProbe(1);
  SharedTable words;
  words.Open(m, {u"shared-table words", kAnyRate, 2, TableValues::integers}, [](LookupTable& t) {
    t.SetRawValue(0, 1);  // a denormal as a float: kept as it is
    t.SetRawValue(1, -7);
  });
  EXPECT_EQ(words.Table()->GetRawValue(0), 1);
  EXPECT_EQ(words.Table()->GetRawValue(1), -7);
}

}  // namespace
}  // namespace quillon::test
