/*
 * Checks the pins that ug_control puts around those of a concrete control, using a minimal derived
 * class as the probe. One test lists the pins without running anything and compares them with a
 * fixed table. The other hands the probe to a ModuleBench, sends a value to a pin found by name
 * and looks for it in the field bound to that pin.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/module/PinDatatype.h"
#include "modules/control/ug_control.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace control_base_test {

// A panel control of the float kind: the common block around one value output.
class ProbeControl : public ug_control {
 public:
  ug_base* Create() override { return new ProbeControl; }
  // The order of the calls sets the pin indices: the head takes 0 to 5, the control's own pin is 6
  // and the tail takes 7 to 10. The tail is also given the field that receives patchValue.
  void ListInterface(PinList& pins) override {
    ListControlHead(pins);
    pins.FloatOut(u"Value");
    ListControlTail(pins, &patchValue_);
  }
  float patchValue_ = 0.0f;
};

struct Expected {
  std::u16string name;
  std::int32_t direction;
  std::int32_t datatype;
  std::uint32_t flags;
};

TEST(ControlBase, ListsTheCommonPinBlockAroundItsOwnPins) {
  ProbeControl probe;
  PinList pins;
  probe.ListInterface(pins);
  const std::vector<Expected> expected = {
      {u"Channel", kDirIn, kDtEnum, 0x103},
      {u"MIDI In", kDirIn, kDtMidi, 0x100},
      {u"MIDI Out", kDirOut, kDtMidi, 0x100},
      {u"MIDI Controller ID", kDirIn, kDtEnum, 0x101},
      {u"Ignore Program Change", kDirIn, kDtBool, 0x100},
      {u"MIDI NRPN", kDirIn, kDtEnum, 0x100},
      {u"Value", kDirOut, kDtFloat, 0},
      {u"Show Title On Panel", kDirIn, kDtBool, 0x40000},
      {u"patchValue", kDirIn, kDtFloat, 0x10100},
      {u"patchValue", kDirOut, kDtFloat, 0x10500},
      {u"Hint", kDirOut, kDtText, 0x40400},
  };
  // A fatal check, because the loop below indexes pins by the size of the expected table.
  ASSERT_EQ(pins.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const PinDescription& p = pins[i];
    EXPECT_EQ(p.NameRef(), expected[i].name) << i;
    EXPECT_EQ(p.GetDirection(), expected[i].direction) << i;
    EXPECT_EQ(p.GetDatatype(), expected[i].datatype) << i;
    EXPECT_EQ(p.GetFlags().Bits(), expected[i].flags) << i;
  }
  EXPECT_EQ(pins[5].MetadataRef(), u"range 0,16255");
  EXPECT_EQ(pins[0].MetadataRef(), u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
}

TEST(ControlBase, PatchValueByNameIsTheInputAndItsEventsReachTheField) {
  auto owned = std::make_unique<ProbeControl>();
  // The bench takes over the pointer, so this reference is the way back to the probe and holds
  // only while the bench lives.
  ProbeControl& probe = *owned;
  ModuleBench bench(std::move(owned));
  // Two pins bear this name, an input followed by an output, and the lookup must give the input.
  UPlug* plug = probe.GetPlugByName(u"patchValue");
  ASSERT_NE(plug, nullptr);
  EXPECT_TRUE(plug->IsInput());
  bench.SetValueText(plug->index, "0.25", 10);
  bench.Run(20);
  EXPECT_EQ(probe.patchValue_, 0.25f);
}

}  // namespace control_base_test
}  // namespace
}  // namespace quillon::test
