// The pin tables the registry holds for the meters, monitors and obsolete types: projects
// address pins by index, so layout, defaults and flags must be exactly these.
#include <gtest/gtest.h>

#include "engine/module/PinDatatype.h"
#include "tests/modules/PinTables.h"

namespace quillon::test {
namespace {
namespace meter_pin_tables_test {

constexpr std::int32_t I = kDirIn, O = kDirOut, A = kDtAudio, E = kDtEnum, F = kDtFloat,
                       M = kDtMidi, B = kDtBool, D = kDtDouble;
// The flags expected of the types themselves: the first value for the six meters and monitors, the
// second for Switch_obs, Switch2_obs and Button. They are written as plain numbers, so renumbering
// a flag constant in the engine shows up here as a failure.
constexpr std::int32_t kPanelAndStructure = 0x1180, kObsolete = 0x1108;
// The entry for all channels carries its value, -1, in the text, and the Channel pin's default of
// -1 selects it.
constexpr const char16_t* kChannels = u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";

TEST(MeterPinTables, RegisteredTypesHaveTheirPinsInOrder) {
  // This pin sits at index 5 in the LED Indicator, the Peak Meter and the Volt Meter alike. Pins
  // that look idle help to keep it there: without Dummy the Peak Meter's patchValue would move to
  // index 4, and without Appearance the LED's would too.
  const Pin levelOut{u"patchValue", O, F, u"0", u"", 0x10102};
  // GUI-side pins of a built-in class carry the registry's built-in GUI mark, 0x100000.
  const Pin guiLevelOut{u"patchValue", O, F, u"", u"", 0x110502};
  // Used by the LED Indicator and the Peak Meter only; the Volt Meter's table ends with the
  // GUI-side patchValue.
  const Pin title{u"Show Title On Panel", I, B, u"1", u"", 0x100500};
  // Has the same name as monitorMidiIn but another default and other flags, so the two cannot be
  // swapped. The Button has a third form with its own description and spells it out.
  const Pin privateMidiIn{u"MIDI In", I, M, u"0", u"", 0x100};
  const Pin privateMidiOut{u"MIDI Out", O, M, u"", u"", 0x100};
  // Shared by the LED and the two level meters. The Freq Analyser has an empty description and the
  // Monitor a different one, so both write the pin out in full.
  const Pin signalIn{u"Signal in", I, A, u"0", u"", 0x200, u"Input signal"};
  // Shared by MIDI Monitor, Monitor and Button: a change here alters what is expected of all
  // three.
  const Pin channel{u"Channel", I, E, u"-1", kChannels, 0x3, u"MIDI Channel"};
  const Pin monitorMidiIn{u"MIDI In", I, M, u"", u"", 0, u"MIDI Input Plug"};
  // The default is the value 0 although the labels start at 1. Both switch types have this pin
  // first, which puts their signal pins at index 1 and up.
  const Pin choice{u"Choice", I, E, u"0", u"1,2,3,4", 0x1};
  // The order inside each pin list is the index order, so a pin added anywhere but at the end
  // shifts those after it.
  const std::vector<Table> tables = {
      {u"LED Indicator",
       kPanelAndStructure,
       {signalIn,
        {u"Threshold", I, A, u"3.333", u"100, 0, 10, 0", 0x200, u"Voltage where light switches on"},
        {u"Appearance", I, E, u"0", u"LED", 0x100, u"Not currently Used"},
        privateMidiIn,
        privateMidiOut,
        levelOut,
        guiLevelOut,
        title}},
      {u"Peak Meter",
       kPanelAndStructure,
       {signalIn,
        {u"Response", I, E, u"0", u"Decibel, Linear", 0},
        privateMidiIn,
        privateMidiOut,
        {u"Dummy", I, B, u"0", u"", 0x100},
        levelOut,
        guiLevelOut,
        title}},
      {u"Volt Meter",
       kPanelAndStructure,
       {signalIn,
        {u"Mode", I, E, u"0", u"DC,AC RMS", 0x40000,
         u"Choose between DC Average Voltage, or AC RMS Voltage Readout"},
        {u"Update Rate", I, E, u"2", u"Regular=2, Fast=5", 0x40000,
         u"Chooses how often the display is updated"},
        privateMidiIn,
        privateMidiOut,
        levelOut,
        guiLevelOut}},
      {u"Freq Analyser",
       kPanelAndStructure,
       {{u"Signal in", I, A, u"0", u"", 0x200, u""},
        {u"Freq Scale", I, E, u"0", u"Linear,Logarithmic", 0x40001,
         u"Switches between 1 Volt per Octave or 1 Volt per kHz response."}}},
      {u"MIDI Monitor", kPanelAndStructure, {monitorMidiIn, channel}},
      {u"Monitor",
       kPanelAndStructure,
       {monitorMidiIn,
        channel,
        {u"Signal in", I, A, u"0", u"", 0x200,
         u"Signal to Monitor, passed direct through to Output"},
        {u"Signal Out", O, A, u"", u"", 0},
        {u"Print Time", I, D, u"0", u"", 0x40000,
         u"Time in seconds between debug window printouts. (0 for none"},
        {u"Print Input Stat Changes", I, B, u"1", u"", 0x40000,
         u"Print changes in input status to debug window"},
        {u"Print 'tick' processing", I, B, u"0", u"", 0x40000,
         u"Prints debug info for every processed sample (passthru routine)"},
        {u"Disp Mode", I, E, u"2", u"Func List, Func Changes, In Voltage, Denormal Count", 0},
        {u"Use Trace Window", I, B, u"0", u"", 0x40000},
        {u"Engine Overload test", I, B, u"0", u"", 0x40000,
         u"Overloads audio engine briefly when pressed"}}},
      {u"Switch_obs",
       kObsolete,
       {choice,
        {u"Input", I, A, u"", u"", 0x200},
        {u"Output 1", O, A, u"", u"", 0},
        {u"Output 2", O, A, u"", u"", 0},
        {u"Output 3", O, A, u"", u"", 0},
        {u"Output 4", O, A, u"", u"", 0}}},
      {u"Switch2_obs",
       kObsolete,
       {choice,
        {u"Input 1", I, A, u"", u"", 0x200},
        {u"Input 2", I, A, u"", u"", 0x200},
        {u"Input 3", I, A, u"", u"", 0x200},
        {u"Input 4", I, A, u"", u"", 0x200},
        {u"Output", O, A, u"", u"", 0}}},
      {u"Button",
       kObsolete,
       {channel,
        {u"MIDI In", I, M, u"0", u"", 0, u"Use this to automate the control from a MIDI sequence"},
        {u"MIDI Out", O, M, u"", u"", 0, u"Sends MIDI controller messages when control is changed"},
        {u"MIDI Controller ID", I, E, u"11", u"", 0x1,
         u"Sets which MIDI controller this sends/responds to"},
        {u"Ignore Program Change", I, B, u"0", u"", 0,
         u"Prevents this control responding to patch changes from 'Patch Select' module"},
        {u"MIDI NRPN", I, E, u"0", u"range 0,16255", 0,
         u"Used with Controller 99 and 101 to provide user definable controllers"},
        {u"Signal Out", O, A, u"", u"", 0},
        {u"Inverse Out", O, A, u"", u"", 0},
        {u"Lo Value", I, A, u"0", u"", 0x1},
        {u"Hi Value", I, A, u"10", u"", 0x1},
        {u"Toggle", I, B, u"0", u"", 0, u"One click for ON one for OFF"}}},
  };
  // The same check serves all nine types, so covering another type takes only a new entry in the
  // list above.
  for (const Table& t : tables) ExpectPinTable(t);
}

}  // namespace meter_pin_tables_test
}  // namespace
}  // namespace quillon::test
