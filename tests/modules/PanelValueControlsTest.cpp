// "List Entry", "Slider" and "Text Entry": their pin tables (the panel-control block around their
// own pins) and how a patch value reaches their outputs. The sequencers' pin table is here too.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/module/PinDatatype.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/modules/PinTables.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace panel_value_controls_test {

constexpr std::int32_t I = kDirIn, O = kDirOut, A = kDtAudio, E = kDtEnum, F = kDtFloat,
                       T = kDtText, B = kDtBool, M = kDtMidi;
constexpr std::int32_t kPanelControl = 0x1180;  // built in, on the panel and the structure view
constexpr const char16_t* kChannels = u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16";
constexpr const char16_t* kLooks = u"Sets the appearance of the control";

// Wraps a control's own pins in the pins that the panel controls share. Six pins come first, so a
// control's own pins always start at index 6, and the shared tail follows them. The index
// constants in the tests below depend on this order: adding a pin to the head or to a control's
// own list moves every later index.
std::vector<Pin> ControlBlock(std::vector<Pin> own, std::int32_t datatype) {
  std::vector<Pin> pins = {{u"Channel", I, E, u"-1", kChannels, 0x103, u"MIDI Channel"},
                           {u"MIDI In", I, M, u"0", u"", 0x100},
                           {u"MIDI Out", O, M, u"", u"", 0x100},
                           {u"MIDI Controller ID", I, E, u"-1", u"", 0x101},
                           {u"Ignore Program Change", I, B, u"0", u"", 0x100},
                           {u"MIDI NRPN", I, E, u"0", u"range 0,16255", 0x100}};
  pins.insert(pins.end(), own.begin(), own.end());
  pins.push_back({u"Show Title On Panel", I, B, u"1", u"", 0x40000});
  // Two pins carry the name "patchValue", one in and one out, so the pair differs only by
  // direction and flags. Both take the control's datatype: enum for the list, float for the
  // slider, text for the text entry.
  pins.push_back({u"patchValue", I, datatype, u"0", u"", 0x10100});
  // The registry marks the class's GUI-side pins as built-in GUI pins (0x100000).
  pins.push_back({u"patchValue", O, datatype, u"", u"", 0x110500});
  pins.push_back({u"Hint", O, T, u"", u"", 0x140400});
  return pins;
}

TEST(PanelValueControls, PinTablesAreTheControlBlockAroundTheirOwnPins) {
  // The sequencers do not go through ControlBlock, because they have neither the "patchValue" pins
  // nor the shared tail. Their "Channel" row is close to the block's but carries different flags,
  // so the two cannot be merged. One list serves both sequencers, which must therefore stay
  // identical pin for pin.
  const std::vector<Pin> sequencer = {
      {u"Channel", I, E, u"-1", kChannels, 0x3, u"MIDI Channel"},
      {u"MIDI In", I, M, u"0", u"", 0, u"Used to Sync tempo to an external MIDI clock source."},
      {u"Ignore Program Change", I, B, u"0", u"", 0x40000,
       u"Prevents this responding to patch changes from 'Patch Select' module"},
      {u"MIDI Out", O, M, u"", u"", 0,
       u"Connect this to a Synth.  Also outputs MIDI time sync info."},
      {u"Clock Sync", I, E, u"0", u"Internal,MIDI In", 0x40000,
       u"Synchronise Timing to MIDI Input, or Self-Generate Timing"}};
  const std::vector<Table> tables = {
      {u"List Entry", kPanelControl,
       ControlBlock({{u"Choice", O, E, u"", u"", 0x2000000,
                      u"Connect this to any input needing a list of values"},
                     {u"Appearance", I, E, u"0",
                      u"Combo Box=0, LED Stack, Labeled LED Stack, Selector, Button Stack, Rotary "
                      u"Switch, Rotary "
                      u"(No Text), Up/Down Select",
                      0x40000, kLooks}},
                    E)},
      {u"Slider", kPanelControl,
       ControlBlock({{u"Signal Out", O, A, u"", u"", 0x2000000},
                     {u"Lo Value", I, F, u"0", u"", 0x100},
                     {u"Hi Value", I, F, u"10", u"", 0x100},
                     {u"Appearance", I, E, u"1",
                      u"None=-1,Plain Slider, Vert Slider, Horiz Slider, Knob, Button, Button "
                      u"(toggle),Plain "
                      u"Button, Small Knob, Small Button, Small Button (Toggle)",
                      0x40000, kLooks},
                     {u"Show Readout", I, B, u"1", u"", 0x40000, u"Adds text readout of value"}},
                    F)},
      {u"Text Entry", kPanelControl, ControlBlock({{u"Text Out", O, T, u"0", u"", 0x2000000}}, T)},
      {u"Step Sequencer", kPanelControl, sequencer},
      {u"Drum Sequencer", kPanelControl, sequencer},
  };
  for (const Table& t : tables) ExpectPinTable(t);
}

// Positions in the slider's table: six leading pins put "Signal Out" at 6, its five own pins run
// to 10, "Show Title On Panel" is 11, and the "patchValue" input is 12.
constexpr std::int32_t kSliderOut = 6, kLo = 7, kHi = 8, kLook = 9, kReadout = 10,
                       kSliderValue = 12;

// Where the slider's output first reaches `target` after `from`, or -1.
std::int64_t FirstAt(const std::vector<float>& out, std::int64_t from, float target) {
  // The match is exact, so a ramp that stops a rounding error away from its target counts as never
  // arriving.
  for (std::size_t i = static_cast<std::size_t>(from); i < out.size(); ++i)
    if (out[i] == target) return static_cast<std::int64_t>(i);
  // No expected index is negative, so a missed target shows up as a plain mismatch in the caller.
  return -1;
}

// The first value must appear at full level in sample 0, while the one at 3000 must glide there in
// a straight line whose length depends on the look and the sample rate.
TEST(PanelValueControls, SliderTakesItsFirstValueAtOnceAndRampsLaterOnesByLook) {
  struct Case {
    float rate;
    const char* look;
    std::int64_t ramp;
  };
  // The long ramp lasts 1/32 of a second in whole samples: 44100 / 32 = 1378.125 gives 1378, and
  // 48000 / 32 gives 1500. Looks 4, 5, 6 and 8 take 4 samples whatever that length is. Look 9 is
  // also a button in the enum list, yet it takes the long ramp.
  const Case cases[] = {{44100, "1", 1378}, {48000, "3", 1500},  {44100, "4", 4},
                        {44100, "5", 4},    {44100, "6", 4},     {44100, "8", 4},
                        {44100, "9", 1378}, {44100, "-1", 1378}, {44100, "7", 1378}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, look " << c.look);
    ModuleBench bench(MakeModule(u"Slider"),
                      {.sampleRate = c.rate, .fixedInputs = {{kLook, c.look}}});
    bench.SetValueText(kSliderValue, "10", 0);
    // Late enough for the start to have settled, and far enough from the end at 6000 for the
    // longest ramp, 1500 samples, to finish.
    bench.SetValueText(kSliderValue, "5", 3000);
    bench.Run(6000);
    const std::vector<float>& out = bench.Output(kSliderOut);
    EXPECT_EQ(out[0], 1.0f);  // 10 V, no ramp at start-up
    EXPECT_EQ(out[2999], 1.0f);
    EXPECT_LT(out[3000], 1.0f);
    EXPECT_GT(out[3000], 0.5f);
    // A straight line: the first step is 1/ramp of the way.
    EXPECT_NEAR(out[3000], 1.0f - 0.5f / static_cast<float>(c.ramp), 1e-5f);
    // Sample 3000 already holds the first step, so a ramp of n steps lands on 3000 + n - 1. With 4
    // steps the samples are 0.875, 0.75, 0.625 and 0.5, the last at 3003.
    EXPECT_EQ(FirstAt(out, 3000, 0.5f), 3000 + c.ramp - 1);
  }
}

TEST(PanelValueControls, SliderSleepsOnceSettledAndPanelPinsSendNothing) {
  ModuleBench bench(MakeModule(u"Slider"), {.sampleRate = 44100});
  bench.SetValueText(kSliderValue, "2.5", 0);
  bench.Run(2000);
  EXPECT_TRUE(bench.IsSleeping());
  // A snapshot of every state change sent so far; comparing the whole list later also catches a
  // repeated state that leaves the value alone.
  const auto statesBefore = bench.States(kSliderOut);
  // Event times count from the start of the bench, not of the next Run, so 2100 falls 100 samples
  // into the second run.
  bench.SetValueText(kLo, "-5", 2100);
  bench.SetValueText(kHi, "5", 2100);
  bench.SetValueText(kLook, "4", 2100);
  bench.SetValueText(kReadout, "0", 2100);
  bench.Run(2000);
  EXPECT_EQ(bench.States(kSliderOut), statesBefore);
  // New limits of -5 and 5 do not rescale the signal: 2.5 V stays 0.25.
  EXPECT_EQ(bench.Output(kSliderOut).back(), 0.25f);
  EXPECT_TRUE(bench.IsSleeping());
}

TEST(PanelValueControls, ListEntryAndTextEntrySendEachChangeAtItsTime) {
  {
    constexpr std::int32_t kChoice = 6, kAppearance = 7, kValue = 9;
    ModuleBench bench(MakeModule(u"List Entry"));
    bench.SetValueText(kValue, "3", 40);
    // Changing the look between the two values must send nothing, or the count of three below
    // would be four.
    bench.SetValueText(kAppearance, "2", 50);
    bench.SetValueText(kValue, "7", 90);
    bench.Run(200);
    const auto sent = bench.Values(kChoice);
    ASSERT_EQ(sent.size(), 3u);  // the start-up default, then the two changes
    EXPECT_EQ(sent[1].time, 40);
    EXPECT_EQ(sent[1].AsInt(), 3);
    EXPECT_EQ(sent[2].time, 90);
    EXPECT_EQ(sent[2].AsInt(), 7);
  }
  constexpr std::int32_t kTextOut = 6, kValue = 8;
  // A long text checks that the value arrives whole, not cut to some fixed buffer length.
  const std::u16string longText(5000, u'x');
  ModuleBench bench(MakeModule(u"Text Entry"));
  bench.SetValueText(kValue, "Hello, world", 30);
  bench.SetValueText(kValue, std::string(5000, 'x'), 70);
  bench.Run(200);
  const auto sent = bench.Values(kTextOut);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[1].time, 30);
  EXPECT_EQ(sent[1].AsText(), u"Hello, world");
  EXPECT_EQ(sent[2].time, 70);
  EXPECT_EQ(sent[2].AsText(), longText);
}

}  // namespace panel_value_controls_test
}  // namespace
}  // namespace quillon::test
