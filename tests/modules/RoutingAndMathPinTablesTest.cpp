// The pin tables the registry holds for the delays, clipper, peak follower, math modules, sample
// and hold, switches, voice splitter and logic gates.
#include <gtest/gtest.h>

#include <vector>

#include "engine/module/PinDatatype.h"
#include "tests/modules/PinTables.h"

namespace quillon::test {
namespace {
namespace routing_and_math_pin_tables_test {

constexpr std::int32_t I = kDirIn, O = kDirOut, A = kDtAudio, E = kDtEnum, F = kDtFloat,
                       B = kDtBool;
constexpr std::int32_t kBuiltIn = 0x1100;  // built in, shown on the structure view
constexpr const char16_t* kChoiceNotes =
    u"Chooses which output to route the input signal to.  Connect to a 'List Entry' module.";

// Builds the table shared by Delay and Delay2, which differ only in the Modulation pin's default,
// range and notes and in the default delay time: "5" and "0.25" for Delay, "10" and "1.0" for
// Delay2.
std::vector<Pin> DelayPins(const char16_t* modulationDefault, const char16_t* range,
                           const char16_t* notes, const char16_t* seconds) {
  // Rows that end at the flags leave the notes null, and the registered notes of those pins are
  // then not compared.
  return {{u"Signal In", I, A, u"", u"", 0x200},
          {u"Modulation", I, A, modulationDefault, range, 0x1, notes},
          {u"Signal Out", O, A, u"", u"", 0},
          {u"Delay Time (secs)", I, F, seconds, u"", 0x40000,
           u"Max delay time in Seconds. Limited to maximum 10s."},
          {u"Interpolate Output", I, B, u"0", u"", 0x40000},
          {u"Feedback", I, A, u"0", u"10,0,10,0", 0x1}};
}

// Multiply and Divide pass 0x200 as the flags of Input 1 and Subtract passes 0x1; Input 2 has 0x1
// in all three.
std::vector<Pin> MathPins(std::uint32_t firstFlags, const char16_t* notes) {
  return {{u"Input 1", I, A, u"8", u"", firstFlags, notes},
          {u"Input 2", I, A, u"8", u"", 0x1},
          {u"Output", O, A, u"0", u"", 0}};
}

TEST(RoutingAndMathPinTables, RegisteredTypesHaveTheirPinsInOrder) {
  // Level Adj and Ring Modulator share this table. MathPins cannot build it, because Input 2 has
  // the flags 0x200 here instead of 0x1.
  const std::vector<Pin> multiplier = {
      {u"Input 1", I, A, u"8", u"", 0x200,
       u"The 2 inputs are Multiplied. Then 'normalised' eg 5V multiplied by 2 V = 1V, (5 * 2 ) / "
       u"10 "},
      {u"Input 2", I, A, u"8", u"", 0x200},
      {u"Output", O, A, u"0", u"", 0}};
  // Output is pin 0 and Input pin 1 in the five gates that share this table; NOT Gate has its
  // input first and so needs its own.
  const std::vector<Pin> gate = {{u"Output", O, A, u"", u"", 0}, {u"Input", I, A, u"", u"", 0x49}};
  // Each entry is looked up by its id, so the ids must be spelled as the registry has them. An
  // entry added here is checked without further code, since the loop below walks the whole list.
  const std::vector<Table> tables = {
      {u"Delay", kBuiltIn,
       DelayPins(u"5", u"5,-5,5,-5", u"Varies the delay time dynamically ( -5V to +5V )", u"0.25")},
      {u"Delay2", kBuiltIn,
       DelayPins(u"10", u"10,0,10,0", u"Varies the delay time dynamically ( 0 to 10V )", u"1.0")},
      {u"Clipper",
       kBuiltIn,
       {{u"Signal In", I, A, u"0", u"", 0x1},
        {u"Hi Limit", I, A, u"5", u"", 0x1},
        {u"Lo Limit", I, A, u"-2", u"-100, 0, 0, -10", 0x1},
        {u"Signal Out", O, A, u"", u"", 0}}},
      {u"Peak Follower",
       kBuiltIn,
       {{u"Signal in", I, A, u"0", u"", 0x1},
        {u"Attack", I, A, u"8", u"", 0x1},
        {u"Decay", I, A, u"7", u"", 0x1},
        {u"Signal Out", O, A, u"0", u"", 0}}},
      {u"Multiply", kBuiltIn, MathPins(0x200, u"The 2 inputs are Multiplied")},
      {u"Divide", kBuiltIn, MathPins(0x200, u"Input 1 is Divided by Input 2")},
      {u"Subtract", kBuiltIn, MathPins(0x1, u"Input 2 is Subtracted from Input 1")},
      {u"Level Adj", kBuiltIn, multiplier},
      {u"Ring Modulator", kBuiltIn, multiplier},
      {u"Quantiser",
       kBuiltIn,
       {{u"Signal In", I, A, u"0", u"", 0x1},
        {u"Step Size", I, A, u"1", u"", 0x1, u"Quantisation step size in Volts"},
        {u"Signal Out", O, A, u"", u"", 0}}},
      {u"Sample and Hold",
       kBuiltIn,
       {{u"Audio", I, A, u"8", u"", 0x200},
        {u"Hold", I, A, u"8", u"", 0x1, u"Freezes input signal on leading edge"},
        {u"Output", O, A, u"0", u"", 0}}},
      {u"Switch (1->Many)",
       kBuiltIn,
       {{u"Choice", I, E, u"0", u"{AUTO}", 0, kChoiceNotes},
        {u"Input", I, A, u"0", u"", 0x200},
        {u"Spare Output", O, A, u"", u"", 0x4c}}},
      {u"Switch (Many->1)",
       kBuiltIn,
       {{u"Choice", I, E, u"0", u"{AUTO}", 0, kChoiceNotes},
        {u"Output", O, A, u"", u"", 0},
        {u"Spare Input", I, A, u"", u"", 0x24c}}},
      {u"VoiceSplitter",
       kBuiltIn,
       {{u"Input", I, A, u"0", u"", 0x1}, {u"Output", O, A, u"", u"", 0x48}}},
      {u"AND Gate", kBuiltIn, gate},
      {u"OR Gate", kBuiltIn, gate},
      {u"XOR Gate", kBuiltIn, gate},
      {u"NAND Gate", kBuiltIn, gate},
      {u"NOR Gate", kBuiltIn, gate},
      {u"NOT Gate",
       kBuiltIn,
       {{u"Signal in", I, A, u"0", u"", 0x1}, {u"Signal Out", O, A, u"", u"", 0}}},
  };
  // A table is checked even if an earlier one failed, so one run reports each type that differs.
  for (const Table& t : tables) ExpectPinTable(t);
}

}  // namespace routing_and_math_pin_tables_test
}  // namespace
}  // namespace quillon::test
