// The pin tables the registry holds for the modules of a synthesizer voice.
#include <gtest/gtest.h>

#include "engine/module/PinDatatype.h"
#include "tests/modules/PinTables.h"

namespace quillon::test {
namespace {
namespace voice_pin_tables_test {

// Short names for the direction and datatype columns, which keep a plain pin on one row of the
// tables below.
constexpr std::int32_t I = kDirIn, O = kDirOut, A = kDtAudio, E = kDtEnum, B = kDtBool;
// Shared by the oscillator inputs that have the same range; Sync differs in its last two numbers
// and spells out its own.
constexpr const char16_t* kRange = u"100, 0, 10, 0";

// An entry holds the type's id, a word of flags and its pins. A pin row gives name, direction,
// datatype, default text, range or choice list, flags and, for some pins, a hint. The order of the
// rows is part of what is tested, so a new pin has to be added at the position where the module
// registers it.
const std::vector<Table> kTables = {
    {u"Oscillator",
     0x1100,
     {{u"Pitch", I, A, u"5", kRange, 0x1, u"1 Volt per Octave, 5V = Middle A"},
      {u"Pulse Width", I, A, u"5", u"", 0x1},
      {u"Waveform", I, E, u"1", u"Sine, Saw, Ramp, Triangle, Pulse,White Noise,Pink Noise", 0x1},
      {u"Audio Out", O, A, u"0", u"", 0},
      {u"Sync", I, A, u"0", u"100, 0, 5, -5", 0x1},
      {u"Phase Mod", I, A, u"0", kRange, 0x1},
      {u"Freq Scale", I, E, u"0", u"1 Volt/Octave, 1 Volt/kHz ", 0x40000},
      {u"PM Depth", I, A, u"5", kRange, 0x1},
      {u"Smooth Peaks (Gibbs Effect)", I, B, u"1", u"", 0x40000},
      {u"Sync X-Fade (Anti Alias)", I, B, u"1", u"", 0x40000}}},
    {u"ADSR",
     0x1100,
     {{u"Gate", I, A, u"1", u"", 0x1, u"Triggers the Attack phase when greater then 0 V "},
      {u"Attack", I, A, u"0", u"", 0x1},
      {u"Decay", I, A, u"5", u"", 0x1},
      {u"Sustain", I, A, u"7", u"", 0x1},
      {u"Release", I, A, u"4", u"", 0x1},
      {u"Overall Level", I, A, u"10", u"", 0x1},
      {u"Signal Out", O, A, u"0", u"", 0}}},
    {u"VCA",
     0x1100,
     {{u"Signal", I, A, u"0", u"", 0x200},
      {u"Volume", I, A, u"8", u"", 0x1},
      {u"Output", O, A, u"0", u"", 0},
      {u"Response Curve", I, E, u"1", u"Exponential=1,Linear,Decibel,Decibel (old)=0", 0,
       u"In db mode: 10V to 2V gives 0 to -40db, 2V to 0v gives -40db to -70db (silence)"}}},
};

// A type added to kTables is covered without a change here, and the order of the types among
// themselves does not matter.
TEST(VoicePinTables, RegisteredTypesHaveTheirPinsInOrder) {
  for (const Table& t : kTables) ExpectPinTable(t);
}

}  // namespace voice_pin_tables_test
}  // namespace
}  // namespace quillon::test
