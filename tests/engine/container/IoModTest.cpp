/*
 * Checks the single pin that ug_io_mod describes, and that a value set on a plug before Open
 * reaches the connected module as one event at clock 0, after which the io module sleeps.
 */
#include <gtest/gtest.h>

#include "engine/container/ug_io_mod.h"
#include "tests/engine/core/ProbeModule.h"

namespace quillon::test {
namespace {

TEST(IoModTest, DescribesOneAutoDuplicatingSparePin) {
  ug_io_mod io;
  EXPECT_TRUE(io.Flags().HasAll(DspFlag::containerIo | DspFlag::polyStop));
  PinList pins;
  io.ListInterface(pins);
  ASSERT_EQ(pins.size(), 1u);
  EXPECT_EQ(pins[0].NameRef(), u"Spare");
  EXPECT_EQ(pins[0].GetDirection(), kDirIn);
  EXPECT_EQ(pins[0].GetDatatype(), kDtAudio);
  EXPECT_EQ(pins[0].DefaultRef(), u"0");
  // Masking with the same value demands all four of its bits and leaves the others free.
  EXPECT_EQ((pins[0].GetFlags().Bits() & 0x8004Cu), 0x8004Cu);
}

TEST(IoModTest, SendsValuesSetBeforeOpenThenSleeps) {
  EngineFixture f;
  auto& io = f.Adopt(std::make_unique<ug_io_mod>());
  io.SetSortOrder(2);
  UPlug* out = io.AddPlug(std::make_unique<UPlug>(&io, kDirOut, kDtFloat));
  out->AllocateBuffer();
  out->SetValueFromText("2.5");
  out->flags |= PlugFlag::changed;
  ProbeModule& probe = f.AddProbe(1);
  UPlug* in = probe.AddPin(kDirIn, kDtFloat);
  probe.Connect(out, in);
  // Cleared after connecting, so that the 2.5 checked below must have been delivered during the
  // run.
  in->ownedValue.floatValue = 0.0f;

  io.Open();
  f.engine.Process(96);

  EXPECT_EQ(probe.handled, (std::vector<HandledEvent>{{0, UET_EVENT_SETPIN, in->index}}));
  EXPECT_FLOAT_EQ(in->ownedValue.floatValue, 2.5f);
  EXPECT_TRUE(io.IsSleeping());
}

}  // namespace
}  // namespace quillon::test
