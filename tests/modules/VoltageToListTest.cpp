/*
 * Checks how a voltage is turned into a value from a list, and where the module gets that list.
 * The signal tests build a bench with Chooser, feed the input, run, and compare everything sent as
 * (time, value) pairs, so a missing, late or repeated send fails. The other tests need no run:
 * they create the module from document objects or by cloning and look at its list text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "document/modules/CUG.h"
#include "document/wires/CLine2.h"
#include "engine/voices/CloneMap.h"
#include "registry/InterfaceObject.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info.h"
#include "modules/control/ug_voltage_to_enum.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace voltage_to_list_test {

constexpr std::int32_t kIn = 0, kOut = 1;
using Sends = std::vector<std::pair<std::int64_t, std::int32_t>>;

std::unique_ptr<ModuleBench> Chooser(std::u16string list) {
  auto bench = std::make_unique<ModuleBench>(MakeModule(u"Voltage To List"));
  // The cast is to a reference, so a module of another type would throw here instead of giving a
  // null pointer. The list is in place before any sample is processed.
  dynamic_cast<ug_voltage_to_enum&>(bench->Module()).SetListText(std::move(list));
  return bench;
}

Sends Sent(const ModuleBench& bench) {
  Sends sent;
  for (const SentValue& v : bench.Values(kOut)) sent.emplace_back(v.time, v.AsInt());
  return sent;
}

TEST(VoltageToList, ARampUpAndDownSwitchesAtTheWindowEdgesEachValueOnce) {
  // Four entries: up at 3.33, 5.83 and 8.33 V; down at 6.67, 4.17 and 1.67 V. The ramp steps by
  // 10 V / length from half a step, so sample i crosses a threshold T volts where i + 0.5 > T/10 x
  // length.
  for (const std::int64_t length : {96, 1200}) {
    std::vector<float> in;
    // With length 96, sample 31 is 0.328 and sample 32 is 0.339, so the first threshold, 1/3, is
    // crossed at 32 = at(1/3).
    for (std::int64_t i = 0; i < length; ++i) in.push_back((static_cast<float>(i) + 0.5f) / length);
    for (std::int64_t i = 0; i < length; ++i)
      in.push_back((static_cast<float>(length - i) - 0.5f) / length);
    auto bench = Chooser(u"a,b,c,d");
    bench->SetStreaming(kIn, in);
    bench->Run(2 * length);
    const auto at = [&](double tenths) {
      return static_cast<std::int64_t>(tenths * static_cast<double>(length));
    };
    // Going up and coming down switch 0.83 V to either side of 2.5, 5 and 7.5 V, so a voltage near
    // a boundary does not flip back and forth. The falling half mirrors the rising one: for length
    // 96 the step from 3 to 2 comes at 192 - 64 = 128.
    EXPECT_EQ(Sent(*bench), (Sends{{0, 0},
                                   {at(1.0 / 3), 1},
                                   {at(7.0 / 12), 2},
                                   {at(5.0 / 6), 3},
                                   {length + length - at(2.0 / 3), 2},
                                   {length + length - at(5.0 / 12), 1},
                                   {length + length - at(1.0 / 6), 0}}))
        << length;
  }
}

TEST(VoltageToList, RangesExplicitValuesAndInputsBeyondTheEnds) {
  auto range = Chooser(u"range 1,5");
  range->SetStatic(kIn, 0.0f);
  range->SetStatic(kIn, 1.0f, 500);
  range->SetStatic(kIn, -0.3f, 1000);
  range->SetStatic(kIn, 2.5f, 1500);
  range->SetStatic(kIn, 0.5f, 2000);
  range->Run(2100);
  // Inputs past either end give the end values 1 and 5, and half scale gives the middle one, 3.
  EXPECT_EQ(Sent(*range), (Sends{{0, 1}, {500, 5}, {1000, 1}, {1500, 5}, {2000, 3}}));

  auto named = Chooser(u"low=10,high=20");
  named->SetStatic(kIn, 0.0f);
  named->SetStatic(kIn, 1.0f, 300);
  named->Run(400);
  // What is sent is the number behind the equals sign, not the position in the list.
  EXPECT_EQ(Sent(*named), (Sends{{0, 10}, {300, 20}}));
}

TEST(VoltageToList, AnEmptyListSendsNothing) {
  auto bench = Chooser(u"");
  bench->SetStreaming(kIn, {0.0f, 0.5f, 1.0f, -1.0f});
  bench->Run(200);
  EXPECT_TRUE(bench->Values(kOut).empty());
}

TEST(VoltageToList, TheListIsThatOfTheEnumInputListOutIsWiredTo) {
  Module_Info targetType(u"List Target");
  targetType.SetPlug(
      0, std::make_unique<InterfaceObject>(
             0, StaticPinRecord{u"Mode", kDirIn, kDtEnum, u"3", u"slow=3, fast=4", {}, nullptr}));
  CUG target(&targetType);
  CUG chooser(ModuleFactory::Instance().FindInfo(u"Voltage To List"));
  CUG unwired(ModuleFactory::Instance().FindInfo(u"Voltage To List"));
  IPlug* listOut = chooser.FindPlugByName(u"List Out");
  ASSERT_NE(listOut, nullptr);
  // The wire has to exist before CreateDspObject is called, because the new object already holds
  // the list of the pin at the other end.
  CLine2 wire(listOut, target.FindPlugByName(u"Mode"));

  std::unique_ptr<ug_base> wired(chooser.CreateDspObject());
  std::unique_ptr<ug_base> alone(unwired.CreateDspObject());
  // The unique_ptrs above own the objects now, so the document modules have to let go of them.
  chooser.ForgetDspObject();
  unwired.ForgetDspObject();
  ASSERT_TRUE(wired && alone);
  EXPECT_EQ(dynamic_cast<ug_voltage_to_enum&>(*wired).ListText(), u"slow=3, fast=4");
  EXPECT_EQ(dynamic_cast<ug_voltage_to_enum&>(*alone).ListText(), u"");
}

TEST(VoltageToList, AClonePicksFromTheSameList) {
  auto original = MakeModule(u"Voltage To List");
  dynamic_cast<ug_voltage_to_enum&>(*original).SetListText(u"x=3,y=4");
  CloneMap map;
  const auto clone = original->Clone(map);
  EXPECT_EQ(dynamic_cast<ug_voltage_to_enum&>(*clone).ListText(), u"x=3,y=4");
}

}  // namespace voltage_to_list_test
}  // namespace
}  // namespace quillon::test
