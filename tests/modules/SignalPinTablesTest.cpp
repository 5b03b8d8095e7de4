// The pin tables the registry holds for the signal modules: a project addresses pins by index, so
// order, names, datatypes, defaults, metadata and flags must be exactly those of the module
// types' definitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/module/PinDescription.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "registry/Module_Info.h"

namespace quillon::test {
namespace {

struct Pin {
  const char16_t* name;
  std::int32_t direction;
  std::int32_t datatype;
  const char16_t* defaultText;
  const char16_t* metadata;
  std::uint32_t flags;
};

constexpr std::int32_t I = kDirIn, O = kDirOut, A = kDtAudio, E = kDtEnum;
constexpr const char16_t* kScaleList = u"1 Volt/Octave, 1 Volt/kHz ";
const Pin kSignal{u"Signal", I, A, u"0", u"", 0x200};
const Pin kPitch{u"Pitch", I, A, u"5", u"", 0x1};
const Pin kResonance{u"Resonance", I, A, u"5", u"", 0x1};
const Pin kOutput{u"Output", O, A, u"0", u"", 0x0};
const Pin kFreqScale{u"Freq Scale", I, E, u"0", kScaleList, 0x40001};

struct Table {
  const char16_t* id;
  std::int32_t flags;
  std::vector<Pin> pins;
};

const std::vector<Table> kTables = {
    {u"Rectifier",
     0x1100,
     {{u"Signal in", I, A, u"0", u"", 0x1}, {u"Signal Out", O, A, u"", u"", 0}}},
    {u"Denormal Detector",
     0x1100,
     {{u"Signal in", I, A, u"0", u"", 0x1}, {u"Signal Out", O, A, u"", u"", 0}}},
    {u"Denormal Cleaner",
     0x1100,
     {{u"Signal in", I, A, u"0", u"", 0x1}, {u"Signal Out", O, A, u"", u"", 0}}},
    {u"1 Pole LP", 0x1100, {kSignal, kPitch, kOutput, kFreqScale}},
    {u"1 Pole HP", 0x1100, {kSignal, kPitch, kOutput, kFreqScale}},
    {u"All Pass", 0x1100, {kSignal, kPitch, kResonance, kOutput, kFreqScale}},
    {u"Moog Filter",
     0x1100,
     {kSignal,
      kPitch,
      kResonance,
      kOutput,
      {u"Mode", I, E, u"0", u"4 Pole LP", 0x100},
      {u"Boost/Cut", I, A, u"0", u"10,-10,10,-10", 0x101},
      kFreqScale}},
    {u"SV Filter",
     0x1100,
     {kSignal,
      kPitch,
      kResonance,
      {u"Low Pass", O, A, u"0", u"", 0},
      {u"Hi Pass", O, A, u"0", u"", 0},
      {u"Band Pass", O, A, u"0", u"", 0},
      {u"Band Reject", O, A, u"0", u"", 0},
      kFreqScale}},
    {u"Parametric EQ",
     0x1100,
     {kSignal,
      kPitch,
      kResonance,
      kOutput,
      {u"Mode", I, E, u"0", u"4 Pole LP", 0x0},
      {u"Boost/Cut", I, A, u"0", u"10,-10,10,-10", 0x1},
      kFreqScale}},
};

TEST(SignalPinTables, RegisteredTypesHaveTheirPinsInOrder) {
  for (const Table& t : kTables) {
    const std::string id = platform::Utf16ToUtf8(t.id);
    Module_Info* type = ModuleFactory::Instance().FindInfo(t.id);
    ASSERT_NE(type, nullptr) << id;
    EXPECT_EQ(type->GetModuleFlags(), t.flags) << id;
    for (std::size_t i = 0; i < t.pins.size(); ++i) {
      const Pin& want = t.pins[i];
      const PinDescription* pin = type->PinAt(i);
      ASSERT_NE(pin, nullptr) << id << " pin " << i;
      EXPECT_EQ(pin->NameRef(), want.name) << id << " pin " << i;
      EXPECT_EQ(pin->GetDirection(), want.direction) << id << " pin " << i;
      EXPECT_EQ(pin->GetDatatype(), want.datatype) << id << " pin " << i;
      EXPECT_EQ(pin->DefaultRef(), want.defaultText) << id << " pin " << i;
      EXPECT_EQ(pin->MetadataRef(), want.metadata) << id << " pin " << i;
      EXPECT_EQ(pin->GetFlags(), want.flags) << id << " pin " << i;
    }
    EXPECT_EQ(type->PinAt(t.pins.size()), nullptr) << id << " has more pins";
  }
}

}  // namespace
}  // namespace quillon::test
