// Projects with the measuring and monitoring modules and the obsolete types, played through
// quillon.so in the in-process host: every type loads and plays, "Monitor" passes the host's
// audio through unchanged while MIDI bursts reach the monitors, and the obsolete modules tell the
// user (each of their opens asks; the application shows a text once per instance).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

// Named, so that its helpers keep their names when the area's sources compile as one unit.
namespace quillon::test::meter_projects {
namespace {

// AddEveryType is handed to the project writer as a callback and builds one graph, which the test
// bundles, loads once and plays in two passes over the same host. The left output carries the
// input directly and the right one goes through "Monitor", so comparing the two channels checks
// that module sample by sample. The meters hang off the same signal as side branches. Idle calls
// are mixed in with the audio on the one test thread, and the log is read after each pass.
constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kMidi = 2, kDouble = 3, kBool = 4, kAudio = 5,
                       kFloat = 6;
constexpr std::int32_t kFrames = 512;
// The text names the type, not the module's title, so both switches give the same string.
constexpr const char* kObsoleteText =
    "Switch_obs :  This patch contains an obsolete module, it will be disabled";

// Overlapping matches count too, because the search resumes one character after each hit: "aa" is
// found twice in "aaa".
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The stored DSP pins of each type, in pin order.
const std::vector<PinLayout> kMonitorPins = {
    {u"MIDI In", kIn, kMidi},
    {u"Channel", kIn, kEnum, 0x3, u"-1"},
    {u"Signal in", kIn, kAudio, 0x200, u"0"},
    {u"Signal Out", kOut, kAudio},
    {u"Print Time", kIn, kDouble, 0x40000, u"0.01"},
    {u"Print Input Stat Changes", kIn, kBool, 0x40000, u"1"},
    {u"Print 'tick' processing", kIn, kBool, 0x40000, u"0"},
    {u"Disp Mode", kIn, kEnum, 0, u"2"},
    {u"Use Trace Window", kIn, kBool, 0x40000, u"0"},
    {u"Engine Overload test", kIn, kBool, 0x40000, u"0"}};
// In this table and the next three the signal input must stay first, since AddEveryType wires pin
// 0 of each.
const std::vector<PinLayout> kLedPins = {
    {u"Signal in", kIn, kAudio, 0x200, u"0"}, {u"Threshold", kIn, kAudio, 0x200, u"3.333"},
    {u"Appearance", kIn, kEnum, 0x100, u"0"}, {u"MIDI In", kIn, kMidi, 0x100},
    {u"MIDI Out", kOut, kMidi, 0x100},        {u"patchValue", kOut, kFloat, 0x10102, u"0"}};
const std::vector<PinLayout> kPeakPins = {
    {u"Signal in", kIn, kAudio, 0x200, u"0"}, {u"Response", kIn, kEnum, 0, u"0"},
    {u"MIDI In", kIn, kMidi, 0x100},          {u"MIDI Out", kOut, kMidi, 0x100},
    {u"Dummy", kIn, kBool, 0x100, u"0"},      {u"patchValue", kOut, kFloat, 0x10102, u"0"}};
const std::vector<PinLayout> kVoltPins = {
    {u"Signal in", kIn, kAudio, 0x200, u"0"},    {u"Mode", kIn, kEnum, 0x40000, u"1"},
    {u"Update Rate", kIn, kEnum, 0x40000, u"5"}, {u"MIDI In", kIn, kMidi, 0x100},
    {u"MIDI Out", kOut, kMidi, 0x100},           {u"patchValue", kOut, kFloat, 0x10102, u"0"}};
const std::vector<PinLayout> kAnalyserPins = {{u"Signal in", kIn, kAudio, 0x200, u"0"},
                                              {u"Freq Scale", kIn, kEnum, 0x40001, u"0"}};
const std::vector<PinLayout> kMidiMonitorPins = {{u"MIDI In", kIn, kMidi},
                                                 {u"Channel", kIn, kEnum, 0x3, u"-1"}};
// "Choice" holds index 0, so the audio goes to index 1.
const std::vector<PinLayout> kSwitchPins = {
    {u"Choice", kIn, kEnum, 0x1, u"0"}, {u"Input", kIn, kAudio, 0x200},
    {u"Output 1", kOut, kAudio},        {u"Output 2", kOut, kAudio},
    {u"Output 3", kOut, kAudio},        {u"Output 4", kOut, kAudio}};

// Wiring is by pin index, so reordering a table above silently changes what is connected.
// "Monitor" sits in series: signal in at 2, signal out at 3.
void AddEveryType(PlayThroughParts& p) {
  ModuleRecord& monitor = p.Add(u"Monitor", kMonitorPins, u"Monitor");
  p.Wire(*p.thru.plugs[1], *monitor.plugs[2]);
  p.Wire(*monitor.plugs[3], *p.after.plugs[0]);
  p.Wire(p.midiIn, *monitor.plugs[0]);
  p.Wire(p.midiIn, *p.Add(u"MIDI Monitor", kMidiMonitorPins, u"MIDI Monitor").plugs[0]);
  for (const auto& [id, pins] :
       {std::pair{u"LED Indicator", &kLedPins}, std::pair{u"Peak Meter", &kPeakPins},
        std::pair{u"Volt Meter", &kVoltPins}, std::pair{u"Freq Analyser", &kAnalyserPins}})
    p.Wire(*p.thru.plugs[1], *p.Add(id, *pins, id).plugs[0]);
  // Two modules of one type, so that a text repeated per module would show up in the log count.
  for (const char16_t* title : {u"Old switch A", u"Old switch B"})
    p.Wire(*p.thru.plugs[1], *p.Add(u"Switch_obs", kSwitchPins, title).plugs[1]);
}

class MeterProjectsTest : public testing::Test {
 protected:
  // Takes at least 100 ms: 20 rounds of 5 ms, each ending in one idle call.
  void PumpIdle(InProcessHost& host) {
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      host.dispatch(vst2::effIdle);
    }
  }
  // A fixture member, so it outlives the host, which is local to the test body, and the bundle and
  // log stay in place while the plug-in is loaded.
  TempFolder folder_;
};

TEST_F(MeterProjectsTest, MetersAndMonitorsPlayThroughThePluginWithMidiBursts) {
  const std::filesystem::path plugin = BundleForTest(
      QUILLON_PLUGIN, WritePlayThroughProject({AddEveryType}), folder_.Path(), "Meters.so");
  const std::filesystem::path log = folder_ / "Meters" / "messages.log";
  InProcessHost host;
  ASSERT_TRUE(host.load(plugin)) << host.error() << "\n" << ReadText(log);
  host.start();
  for (int start = 1; start <= 2; ++start) {
    if (start == 2) {
      host.suspend();
      host.setSampleRate(48000.0);  // the next resume builds and starts the graph again
      host.resume();
    }
    // The input is a 64-step pattern from -0.2 to about 0.29, shifted by one step per block: block
    // 0 starts at step 0, block 1 at step 1. Output late by a whole block would therefore fail the
    // exact comparison.
    for (int b = 0; b < 100; ++b) {
      AudioBlock block = host.makeBlock(kFrames);
      for (std::int32_t j = 0; j < kFrames; ++j)
        block.inputs[0][j] = 0.5f * static_cast<float>((j * 7 + b) % 64) / 64.0f - 0.2f;
      std::vector<MidiEvent> burst;
      // Every third k is a controller, giving 22 controllers and 42 note-ons. The last falls at
      // frame 63 * 8 = 504, still inside the 512-frame block.
      for (std::uint8_t k = 0; k < 64; ++k)  // a burst of notes, controllers and a SysEx
        burst.push_back({k * 8, {static_cast<std::uint8_t>(k % 3 ? 0x90 : 0xB0), k, 100}});
      burst.push_back({500, {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}});
      host.run(block, burst);
      // Exact equality from the first block of each pass leaves no room for latency, a fade-in or
      // rounding.
      ASSERT_EQ(block.outputs[1], block.outputs[0]) << "block " << b;  // through "Monitor"
      ASSERT_EQ(block.outputs[0], block.inputs[0]);
      if (b % 10 == 0) PumpIdle(host);
    }
    PumpIdle(host);
    const std::string text = ReadText(log);
    // The log is not cleared between passes, so the count is cumulative: two switches over two
    // starts must still leave a single entry.
    EXPECT_EQ(Count(text, kObsoleteText), 1) << text;
    EXPECT_EQ(Count(text, "not built into this plug-in yet"), 0) << text;
  }
}

}  // namespace
}  // namespace quillon::test::meter_projects
