// The pin tables the registry holds for the signal modules.
#include <gtest/gtest.h>

#include "engine/module/PinDatatype.h"
#include "tests/modules/PinTables.h"

namespace quillon::test {
namespace {
namespace signal_pin_tables_test {

// Compares the registry's pins for nine signal module types with tables written out here. Pins
// that several filters have in common are defined once, the tables are put together from them in
// pin order, and one test passes each table to ExpectPinTable. Editing a shared pin changes the
// expectation for every table that lists it.
constexpr std::int32_t I = kDirIn, O = kDirOut, A = kDtAudio, E = kDtEnum;
constexpr const char16_t* kScaleList = u"1 Volt/Octave, 1 Volt/kHz ";
const Pin kSignal{u"Signal", I, A, u"0", u"", 0x200};
const Pin kPitch{u"Pitch", I, A, u"5", u"", 0x1};
const Pin kResonance{u"Resonance", I, A, u"5", u"", 0x1};
// The SV Filter lists four outputs of its own in place of this one.
const Pin kOutput{u"Output", O, A, u"0", u"", 0x0};
const Pin kFreqScale{u"Freq Scale", I, E, u"0", kScaleList, 0x40001};

// Must stay below the shared pins, which are initialized in order of definition and read here. The
// Moog Filter and the Parametric EQ spell out Mode and Boost/Cut separately because their last
// values differ: 0x100 and 0x101 against 0x0 and 0x1.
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
  for (const Table& t : kTables) ExpectPinTable(t);
}

}  // namespace signal_pin_tables_test
}  // namespace
}  // namespace quillon::test
