// Two plug-in instances opening at once on two threads ask for the same shared tables: exactly one
// fills each, and the other reads it only once the fill is complete; a fill that fails on one
// thread is taken over by the other.
#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>

#include "engine/master/SharedTable.h"
#include "tests/engine/core/ProbeModule.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kRounds = 20;

std::u16string TableName(std::int32_t round) {
  return u"thread-test table " + std::u16string(1, static_cast<char16_t>(u'A' + round));
}

// Fills slowly, so that the other opener arrives during the fill.
void FillSlowly(LookupTable& table, float value) {
  for (std::int32_t i = 0; i < table.GetSize(); ++i) {
    table.SetValue(i, value);
    if (i % 64 == 0) std::this_thread::yield();
  }
}

TEST(SharedTableThreadTest, OneOpenerFillsAndTheOtherReadsOnlyTheFinishedTable) {
  EngineFixture one, two;
  ProbeModule& a = one.AddProbe(1);
  ProbeModule& b = two.AddProbe(1);
  std::atomic<std::int32_t> fills{0}, torn{0};
  auto open = [&](ProbeModule& module) {
    for (std::int32_t round = 0; round < kRounds; ++round) {
      const auto value = static_cast<float>(round + 1);
      SharedTable table;
      table.Open(module, {TableName(round), 44100, 4096}, [&](LookupTable& t) {
        fills.fetch_add(1);
        FillSlowly(t, value);
      });
      for (std::int32_t i = 0; i < table.Table()->GetSize(); ++i)
        if (table.Data()[i] != value) ++torn;
      SharedTable sine;
      if (module.GetSineCTable(sine)[3] != 1.0f) ++torn;  // row 0 is the unit impulse at tap 3
    }
  };
  std::thread first(open, std::ref(a));
  std::thread second(open, std::ref(b));
  first.join();
  second.join();
  EXPECT_EQ(fills.load(), kRounds);
  EXPECT_EQ(torn.load(), 0);
}

TEST(SharedTableThreadTest, AFillThatFailsIsTakenOverByTheInstanceWaitingForIt) {
  EngineFixture one, two;
  ProbeModule& a = one.AddProbe(1);
  ProbeModule& b = two.AddProbe(1);
  const TableKey key{u"thread-test failing", kAnyRate, 4096};
  std::atomic<bool> claimed{false};
  std::thread failing([&] {
    SharedTable table;
    EXPECT_THROW(table.Open(a, key,
                            [&](LookupTable& t) {
                              claimed = true;
                              FillSlowly(t, -1.0f);
                              throw std::bad_alloc();
                            }),
                 std::bad_alloc);
  });
  while (!claimed) std::this_thread::yield();
  SharedTable table;
  table.Open(b, key, [](LookupTable& t) { FillSlowly(t, 2.0f); });
  failing.join();
  EXPECT_FALSE(table.IsPrivate());
  for (std::int32_t i = 0; i < key.entries; ++i) ASSERT_EQ(table.Data()[i], 2.0f) << i;
}

}  // namespace
}  // namespace quillon::test
