#include <gtest/gtest.h>

#include <vector>

#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace ceil_floor_test {

struct Case {
  float volts;  // the input is volts x 0.1
  float floorVolts;
  float ceilVolts;
};

// Whole volts by hand; "Ceil" is one volt above "Floor" even for whole voltages.
const std::vector<Case> kCases = {
    {2.7f, 2, 3},    {2.3f, 2, 3},    {2.0f, 2, 3},   {1.9999999f, 2, 3}, {0.0f, 0, 1},
    {-2.3f, -3, -2}, {-2.0f, -2, -1}, {-0.4f, -1, 0}, {9.5f, 9, 10},
};

// An input that the tolerance makes exactly -2 V: x 10 + 6e-7 is -2 in single precision.
constexpr float kJustBelowMinus2 = -0x1.9999a2p-3f;

std::vector<float> Render(std::u16string_view id) {
  std::vector<float> in;
  for (const Case& c : kCases) in.push_back(c.volts * 0.1f);
  in.push_back(kJustBelowMinus2);
  ModuleBench bench(MakeModule(id));
  bench.SetStreaming(0, in);
  bench.Run(static_cast<std::int64_t>(in.size()));
  return bench.Output(1);
}

TEST(CeilFloor, QuantiseToWholeVoltsWithTheirTolerance) {
  const auto floors = Render(u"Floor");
  const auto ceils = Render(u"Ceil");
  for (std::size_t i = 0; i < kCases.size(); ++i) {
    EXPECT_EQ(floors[i], kCases[i].floorVolts * 0.1f) << kCases[i].volts << " V";
    EXPECT_EQ(ceils[i], kCases[i].ceilVolts * 0.1f) << kCases[i].volts << " V";
  }
  EXPECT_EQ(floors.back(), -2 * 0.1f) << "a whole negative voltage within the tolerance";
  EXPECT_EQ(ceils.back(), -1 * 0.1f);
}

}  // namespace ceil_floor_test
}  // namespace
}  // namespace quillon::test
