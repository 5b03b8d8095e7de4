// Two plug-in instances opening at once on two threads ask for the same shared tables: exactly one
// fills each, and the other reads it only once the fill is complete.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "engine/master/LookupTable.h"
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
      SharedLookupRef ref;
      if (ref.Allocate(module, TableName(round), 44100)) {
        fills.fetch_add(1);
        FillSlowly(*ref.table, static_cast<float>(round + 1));
        ref.table->SetInitialised();
      }
      ASSERT_NE(ref.table, nullptr);
      for (std::int32_t i = 0; i < ref.table->GetSize(); ++i)
        if (ref.table->GetValue(i) != static_cast<float>(round + 1)) ++torn;
      LookupTable* sine = module.GetSineCTable();
      ASSERT_NE(sine, nullptr);
      if (sine->GetValue(3) != 1.0f) ++torn;  // row 0 is the unit impulse at tap 3
    }
  };
  std::thread first(open, std::ref(a));
  std::thread second(open, std::ref(b));
  first.join();
  second.join();
  EXPECT_EQ(fills.load(), kRounds);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace quillon::test
