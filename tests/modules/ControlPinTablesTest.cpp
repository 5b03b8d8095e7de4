// The pin tables the registry holds for the control modules.
#include <gtest/gtest.h>

#include <string>

#include "engine/module/PinDatatype.h"
#include "tests/modules/PinTables.h"

namespace quillon::test {
namespace {
namespace control_pin_tables_test {

// Shorthands for the table rows. A row holds the pin's name, direction, datatype, default text,
// metadata text and flags, and may end with a hint.
constexpr std::int32_t I = kDirIn, O = kDirOut, A = kDtAudio, E = kDtEnum, F = kDtFloat,
                       T = kDtText, M = kDtMidi;
constexpr std::int32_t kBuiltIn = 0x1100;  // built in, shown on the structure view
constexpr std::int32_t kRecord = 0x100;    // described by a static record
// The place in a table sets a pin's index, not the pin itself: the reset is pin 1 of the counters
// but pin 2 of the Shift Register, where the input comes between.
const Pin kClock{u"Clock", I, A, u"", u"", 0x1};
const Pin kReset{u"Reset", I, A, u"", u"", 0x1};
// Shared by Ceil and Floor, whose tests feed pin 0 and read pin 1.
const std::vector<Pin> kOneInOneOut = {{u"Signal in", I, A, u"0", u"", 0x1},
                                       {u"Signal Out", O, A, u"", u"", 0}};
// Serves as the metadata of an enum pin in FloatToVolts and of the audio input in the VoltsToFloat
// pair.
constexpr const char16_t* kSmoothingList = u"None,Fast (4 samp),Smooth (30ms)";

// `first` followed by "B0" to "B<n-1>".
std::vector<Pin> WithBits(std::vector<Pin> first, int n) {
  // Ten names are held, so n must not exceed 10; the calls below pass 8 and 10.
  static const char16_t* const kNames[] = {u"B0", u"B1", u"B2", u"B3", u"B4",
                                           u"B5", u"B6", u"B7", u"B8", u"B9"};
  for (int k = 0; k < n; ++k) first.push_back({kNames[k], O, A, u"", u"", 0});
  return first;
}

// The order matters as much as the contents, because other tests reach pins by index: the
// Comparator tests set its high and low values at pins 3 and 4, so a pin inserted before them
// would shift both.
TEST(ControlPinTables, RegisteredTypesHaveTheirPinsInOrder) {
  // Used for both VoltsToFloat and VoltsToFloat2, so a change here applies to the two types at
  // once. The response list is one string split over two literals, and its spaces count: "Clip "
  // and "Detect" join as "Clip Detect", and the entry before "Volts DC Average" starts with a
  // space.
  const std::vector<Pin> volts = {
      {u"Volts In", I, A, u"", kSmoothingList, 0x200},
      {u"Response", I, E, u"4",
       u"dB VU,dB PPM,dB Peak,dB HeadRoom, Volts DC (Fast), Volts DC Average, Volts RMS, Clip "
       u"Detect",
       0},
      {u"Update Rate", I, E, u"10", u"1 Hz=1,5 Hz=5,10 Hz=10,20 Hz=20,40 Hz=40", 0},
      {u"Float Out", O, F, u"", u"", 0}};
  // These are the pins of the registered type, not of a running instance: the step counters list a
  // single "Out", though the counter tests run them with three outputs or none.
  const std::vector<Table> tables = {
      {u"Binary Counter", kBuiltIn, WithBits({kClock, kReset}, 8)},
      {u"Step Counter", kBuiltIn, {kClock, kReset, {u"Out", O, A, u"", u"", 0x8}}},
      {u"Step Counter2", kBuiltIn, {kClock, kReset, {u"Out", O, A, u"", u"", 0x8}}},
      {u"Decade Counter", kBuiltIn, WithBits({kClock, kReset}, 10)},
      {u"Shift Register", kBuiltIn,
       WithBits({kClock, {u"Input", I, A, u"", u"", 0x1}, kReset}, 10)},
      {u"Comparator",
       kBuiltIn,
       {{u"Input A", I, A, u"8", u"", 0x1,
         u"The 2 inputs are compared.  The output goes either high or low depending"},
        {u"Input B", I, A, u"8", u"", 0x1},
        {u"Output", O, A, u"0", u"", 0},
        {u"Hi Out Val", I, F, u"5", u"", 0},
        {u"Lo Out Val", I, F, u"-5", u"", 0}}},
      {u"Monostable",
       kBuiltIn,
       {{u"Signal in", I, A, u"0", u"", 0x1},
        {u"Pulse Length", I, A, u"0.1", u"", 0x1, u"10 Volt = 1 Second"},
        {u"Signal Out", O, A, u"", u"", 0}}},
      {u"Ceil", kBuiltIn, kOneInOneOut},
      {u"Floor", kBuiltIn, kOneInOneOut},
      {u"Fixed Values", kBuiltIn, {{u"Spare Value", O, A, u"0", u"", 0x6C, u"Pre-Set Voltage"}}},
      {u"FloatToVolts",
       kRecord,
       {{u"Smoothing", I, E, u"2", kSmoothingList, 0},
        {u"Float In", I, F, u"", u"", 0},
        {u"Volts Out", O, A, u"", u"", 0}}},
      {u"VoltsToFloat", kRecord, volts},
      {u"VoltsToFloat2", kRecord, volts},
      {u"Voltage To List",
       kBuiltIn,
       {{u"Signal in", I, A, u"0", u"", 0x200, u"Input signal"},
        {u"List Out", O, E, u"0", u"", 0}}},
      {u"MIDI Recorder",
       kBuiltIn,
       {{u"File Name", I, T, u"quillon", u"mid", 0x10, u"A MIDI (*.mid) file."},
        {u"MIDI In", I, M, u"", u"", 0},
        {u"Channel", I, E, u"-1", u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", 0x3,
         u"MIDI Channel"}}},
      {u"OS Command",
       kBuiltIn,
       {{u"Trigger in", I, A, u"0", u"", 0x1,
         u"Whenever this input exceeds 3.33 Volts, the DOS command is executed."},
        {u"Command", I, T, u"", u"", 0, u"The DOS command to execute."}}},
  };
  for (const Table& t : tables) ExpectPinTable(t);
}

}  // namespace control_pin_tables_test
}  // namespace
}  // namespace quillon::test
