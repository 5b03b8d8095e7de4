// The pin tables the registry holds for the pan, wave-shaper and stage-envelope modules.
#include <gtest/gtest.h>

#include <string>

#include "engine/module/PinDatatype.h"
#include "tests/modules/PinTables.h"

namespace quillon::test {
namespace {
namespace mix_pin_tables_test {

// Short names keep a pin on one row: name, direction, datatype, default, then range or list, flags
// and notes.
constexpr std::int32_t I = kDirIn, O = kDirOut, A = kDtAudio, E = kDtEnum, B = kDtBool, T = kDtText;
constexpr const char16_t* kLaws = u"Equal Intensity (0dB), Equal Power(+3dB), Sqr Root";
// Shared by both wave shapers and the multistage envelope.
constexpr const char16_t* kIgnoreNotes =
    u"Prevents this control responding to patch changes from 'Patch Select' module";
constexpr const char16_t* kGateNotes = u"Triggers the Attack phase when greater then 0 V ";
constexpr const char16_t* kOverallNotes =
    u"Controls the overall output level.  Handy for adding Velocity sensitivity";
// 0x8500, and the registry's mark of a built-in type's GUI pin (0x100000).
constexpr std::uint32_t kShapeFlags = 0x108500;
// Last pin of both Pan and X-Mix; a change meant for one of them needs a row of its own.
const Pin kFadeLaw{u"Fade Law", I, E, u"1", kLaws, 0x40000, u"Chooses different cross fade laws"};
// Both wave shapers start with this pin and the next two, in this order. They differ in the
// default of the text pin that follows: a list of points in one, a formula in the other.
const Pin kShaperIn{u"Signal In", I, A, u"0", u"", 0x1};
const Pin kShaperOut{u"Signal Out", O, A, u"", u"", 0x0};
// The multistage envelope's pin of the same name has flags 0x40000, not 0x40100, so it can't share
// this row.
const Pin kShaperIgnore{u"Ignore Program Change", I, B, u"0", u"", 0x40100, kIgnoreNotes};

// Builds 21 pins in order: the gate at 0, then a rate and a level for each stage at 1 to 16, and
// the overall level, the output and the two segment choices at 17 to 20.
std::vector<Pin> EightStagePins() {
  const char16_t* rates[] = {u"2", u"5", u"6", u"3", u"6", u"6", u"6", u"6"};
  const char16_t* levels[] = {u"10", u"6", u"8", u"2", u"0", u"0", u"0", u"0"};
  // The pins are given c_str() pointers, so the strings are static and outlive the call. A fixed
  // array also keeps them in place, where a growing vector could move their characters.
  static std::u16string names[16];
  std::vector<Pin> pins = {{u"Gate", I, A, u"1", u"", 0x1, kGateNotes}};
  for (int i = 0; i < 8; ++i) {
    names[2 * i] = u"Rate " + std::u16string(1, static_cast<char16_t>(u'0' + i));
    names[2 * i + 1] = u"Level " + std::u16string(1, static_cast<char16_t>(u'0' + i));
    pins.push_back({names[2 * i].c_str(), I, A, rates[i], u"", 0x1,
                    u"Segment rate ( 0 - fastest, 10 - slowest )"});
    pins.push_back(
        {names[2 * i + 1].c_str(), I, A, levels[i], u"", 0x1, u"End level    (0 - 10V)"});
  }
  pins.push_back({u"Overall Level", I, A, u"10", u"", 0x1, kOverallNotes});
  pins.push_back({u"Signal Out", O, A, u"0", u"", 0x0});
  // With the defaults the envelope goes to 10 V, 6 V and 8 V, holds there at segment 2, and after
  // release passes 2 V to end at 0 V in segment 4; segments 5 to 7 are ignored.
  pins.push_back({u"Sus Seg", I, E, u"2", u"None=10,0=0,1,2,3,4,5,6,7", 0x0,
                  u"Which segment to 'hold' at until key is released"});
  pins.push_back({u"End Seg", I, E, u"4", u"range 0,7", 0x0,
                  u"Which segment to stop at, subsequent segments are ignored."});
  return pins;
}

TEST(MixPinTables, RegisteredPinsAreThoseOfTheModuleDefinitions) {
  const std::vector<Table> tables = {
      {u"Pan",
       0x1100,
       {{u"Input", I, A, u"0", u"", 0x200, u"Audio signal input"},
        {u"Pan", I, A, u"0", u"5,-5,5,-5", 0x1, u"-5V = Left, +5V = Right"},
        {u"Left Out", O, A, u"5", u"", 0x0},
        {u"Right Out", O, A, u"5", u"", 0x0},
        {u"Volume", I, A, u"8", u"", 0x1,
         u"Controls the Volume of the input signal. 10 V = original volume, 0 V = silence"},
        kFadeLaw}},
      {u"X-Mix",
       0x1100,
       {{u"Input A", I, A, u"0", u"", 0x200},
        {u"Input B", I, A, u"0", u"", 0x200},
        {u"Mix", I, A, u"0", u"5,-5,5,-5", 0x1,
         u"Varies the mix from +5V - Input A, to -5V - Input B"},
        {u"Signal Out", O, A, u"5", u"", 0x0},
        kFadeLaw}},
      {u"WaveShaper",
       0x1180,
       {kShaperIn,
        kShaperOut,
        kShaperIgnore,
        {u"shape", O, T,
         u"(-5.0,-5.0)(-4.0,-4.0)(-3.0,-3.0)(-2.0,-2.0)(-1.0,-1.0)(0.0,0.0)(1.0,1.0)(2.0,2.0)(3.0,"
         u"3.0)"
         u"(4.0,4.0)(5.0,5.0)",
         u"", kShapeFlags}}},
      {u"WaveShaper2",
       0x1180,
       {kShaperIn,
        kShaperOut,
        kShaperIgnore,
        {u"shape", O, T, u"5 * sin(x/PI)", u"", kShapeFlags}}},
      {u"8 Stage Env", 0x1100, EightStagePins()},
      {u"Multistage Env",
       0x1180,
       {{u"Gate", I, A, u"1", u"", 0x1, kGateNotes},
        {u"Overall Level", I, A, u"10", u"", 0x1, kOverallNotes},
        {u"Signal Out", O, A, u"0", u"", 0x0},
        {u"Ignore Program Change", I, B, u"0", u"", 0x40000, kIgnoreNotes}}},
  };
  for (const Table& table : tables) ExpectPinTable(table);
}

}  // namespace mix_pin_tables_test
}  // namespace
}  // namespace quillon::test
