// The MIDI module types in whole projects through quillon.so in the in-process host: the host's
// notes become drum triggers and controller voltages on the right output at their exact frames,
// a filter in front of the drums passes only its channel, a gate on the host's input comes back
// to the host as notes, and the port modules and the keyboard load, play and send nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/module/PinList.h"
#include "engine/module/ug_base.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
// Its own names: the test area compiles several sources as one unit.
namespace midi_modules_project {

constexpr std::int32_t kFrames = 256;
constexpr std::int32_t kHold = 882;  // 20 ms at 44100 Hz
constexpr std::int32_t kDrumMidiIn = 0, kKickTrig = 5, kFilterIn = 0, kFilterOut = 1,
                       kChannelLo = 2, kChannelHi = 3, kControllersIn = 0, kBender = 7,
                       kFirstController = 8, kGate = 0, kTriggerMidiOut = 4;

// The pins a project stores for a built-in type: its class's list, in order.
std::vector<PinLayout> StoredPins(const char16_t* id) {
  const std::unique_ptr<ug_base> made(ModuleFactory::Instance().CreateDspObject(id));
  std::vector<PinLayout> pins;
  if (!made) return pins;
  PinList listed;
  made->ListInterface(listed);
  for (const PinDescription& d : listed.Pins())
    pins.push_back({d.NameRef(), d.GetDirection(), d.GetDatatype(), 0, d.DefaultRef()});
  return pins;
}

ModuleRecord& AddModule(PlayThroughParts& p, const char16_t* id) {
  return p.Add(id, StoredPins(id), id);
}

class MidiModulesProjectTest : public testing::Test {
 protected:
  // Loads and starts the project; fails the test when it does not load.
  bool Start(InProcessHost& host, PlayThroughOptions options, const std::string& name) {
    const auto path = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options),
                                    folder_.Path(), name + ".so");
    if (!host.load(path)) {
      ADD_FAILURE() << host.error();
      return false;
    }
    host.start();
    return true;
  }
  // One block of `input` (zeros by default) with these events; the right output, after "After".
  std::vector<float> Right(InProcessHost& host, const std::vector<MidiEvent>& events = {},
                           const std::vector<float>& input = {}) {
    AudioBlock block = host.makeBlock(kFrames);
    if (!input.empty()) block.inputs[0] = input;
    host.run(block, events);
    EXPECT_EQ(block.outputs[0], block.inputs[0]) << "the left output plays the input";
    return block.outputs[1];
  }
  TempFolder folder_;
};

PlayThroughOptions DrumsOnTheRight(bool filterChannel10 = false) {
  return {[filterChannel10](PlayThroughParts& p) {
    ModuleRecord& drums = AddModule(p, u"Drum Trigger");
    p.Wire(*drums.plugs[kKickTrig], *p.after.plugs[0]);
    if (!filterChannel10) {
      p.Wire(p.midiIn, *drums.plugs[kDrumMidiIn]);
      return;
    }
    ModuleRecord& filter = AddModule(p, u"MIDI Filter");
    p.r.Decorate(*filter.plugs[kChannelLo], "Plug_decorator_default").Wstring(u"10");
    p.r.Decorate(*filter.plugs[kChannelHi], "Plug_decorator_default").Wstring(u"10");
    p.Wire(p.midiIn, *filter.plugs[kFilterIn]);
    p.Wire(*filter.plugs[kFilterOut], *drums.plugs[kDrumMidiIn]);
  }};
}

TEST_F(MidiModulesProjectTest,
       AKickNoteRaisesItsTriggerThreeFramesLaterAndHoldsItTwentyMilliseconds) {
  InProcessHost host;
  ASSERT_TRUE(Start(host, DrumsOnTheRight(), "Drums"));
  Right(host);
  // Note-on at frame 10, note-off at frame 30: the trigger is high from 13 to 10 + 882.
  std::vector<float> played = Right(host, {{10, {0x99, 36, 127}}, {30, {0x89, 36, 0}}});
  for (int b = 0; b < 4; ++b) {
    const std::vector<float> more = Right(host);
    played.insert(played.end(), more.begin(), more.end());
  }
  for (std::int32_t j = 0; j < 13; ++j) ASSERT_EQ(played[j], 0.0f) << j;
  for (std::int32_t j = 13; j < 10 + kHold; ++j) ASSERT_EQ(played[j], 1.0f) << j;
  for (std::size_t j = 10 + kHold; j < played.size(); ++j) ASSERT_EQ(played[j], 0.0f) << j;
}

TEST_F(MidiModulesProjectTest, ABurstOfDrumNotesAndBadMessagesInOneBlockEndsWithTheTriggerLow) {
  InProcessHost host;
  ASSERT_TRUE(Start(host, DrumsOnTheRight(), "Drum burst"));
  Right(host);
  std::vector<MidiEvent> burst;
  for (std::int32_t i = 0; i < 200; ++i)
    burst.push_back({i, {static_cast<std::uint8_t>(i % 2 ? 0x80 : 0x90), 36, 100}});
  // Then a running-status note-on, clock, continue and stop without a start, a truncated SysEx.
  for (const std::vector<std::uint8_t>& bad : {std::vector<std::uint8_t>{0x24, 0x64, 0},
                                               {0xF8, 0, 0},
                                               {0xFB, 0, 0},
                                               {0xFC, 0, 0},
                                               {0xF0, 0x7E, 0x7F}})
    burst.push_back({220, bad});
  Right(host, burst);
  std::vector<float> last;
  for (int b = 0; b < 6; ++b) last = Right(host);
  EXPECT_EQ(last, std::vector<float>(kFrames, 0.0f));
}

TEST_F(MidiModulesProjectTest, AFilterOnChannelTenPassesOnlyItsDrumNotes) {
  InProcessHost host;
  ASSERT_TRUE(Start(host, DrumsOnTheRight(true), "Filtered drums"));
  Right(host);
  EXPECT_EQ(Right(host, {{5, {0x90, 36, 100}}, {6, {0x9A, 36, 100}}}),
            std::vector<float>(kFrames, 0.0f));
  const std::vector<float> played = Right(host, {{40, {0x99, 36, 100}}});
  EXPECT_EQ(played[42], 0.0f);
  EXPECT_EQ(played[43], 1.0f);
}

TEST_F(MidiModulesProjectTest, AControllerGlidesToItsVoltageOnTheRight) {
  for (const std::int32_t pin : {kFirstController, kBender}) {
    SCOPED_TRACE(pin);
    InProcessHost host;
    ASSERT_TRUE(Start(host, {[pin](PlayThroughParts& p) {
                        ModuleRecord& controllers = AddModule(p, u"Controllers");
                        p.Wire(p.midiIn, *controllers.plugs[kControllersIn]);
                        p.Wire(*controllers.plugs[pin], *p.after.plugs[0]);
                      }},
                      "Controllers"));
    Right(host);
    const float target = pin == kBender ? -1.0f : 1.0f;
    const MidiEvent event =
        pin == kBender ? MidiEvent{20, {0xE0, 0, 0}} : MidiEvent{20, {0xB0, 1, 127}};
    std::vector<float> played = Right(host, {event});
    for (int b = 0; b < 3; ++b) {
      const std::vector<float> more = Right(host);
      played.insert(played.end(), more.begin(), more.end());
    }
    // 735 frames of glide at 44100 Hz, the first at frame 20.
    EXPECT_EQ(played[19], 0.0f);
    EXPECT_NEAR(played[20], target / 735.0f, 1e-5f);
    EXPECT_NEAR(played[20 + 367], target * 368.0f / 735.0f, 1e-4f);
    EXPECT_NEAR(played[20 + 734], target, 1e-5f);
    EXPECT_NEAR(played.back(), target, 1e-5f);
  }
}

TEST_F(MidiModulesProjectTest, AGateOnTheHostInputComesBackAsNotesAtItsFrames) {
  InProcessHost host;
  PlayThroughOptions options{[](PlayThroughParts& p) {
    ModuleRecord& trigger = AddModule(p, u"Trigger to MIDI");
    p.Wire(*p.thru.plugs[1], *trigger.plugs[kGate]);
    p.Wire(*trigger.plugs[kTriggerMidiOut], *p.midiOut);
  }};
  options.midiOut = true;
  ASSERT_TRUE(Start(host, options, "Trigger to MIDI"));
  Right(host);
  host.clearRecords();
  std::vector<float> gate(kFrames, 0.0f);
  for (std::int32_t j = 20; j < 60; ++j) gate[static_cast<std::size_t>(j)] = 0.5f;
  for (std::int32_t j = 100; j < 101; ++j) gate[static_cast<std::size_t>(j)] = 0.1f;
  Right(host, {}, gate);
  EXPECT_EQ(host.midiFromPlugin(), (std::vector<MidiEvent>{{20, {0x90, 69, 63}},
                                                           {60, {0x80, 69, 0x40}},
                                                           {100, {0x90, 69, 63}},
                                                           {101, {0x80, 69, 0x40}}}));
}

TEST_F(MidiModulesProjectTest, PortsAndTheKeyboardLoadPlayAndSendTheHostNothing) {
  InProcessHost host;
  PlayThroughOptions options{[](PlayThroughParts& p) {
    p.Wire(p.midiIn, *AddModule(p, u"MIDI Out").plugs[0]);
    p.Wire(*AddModule(p, u"MIDI In").plugs[0], *p.midiOut);
    p.Wire(*AddModule(p, u"KeyBoard").plugs[1], *p.midiOut);
  }};
  options.midiOut = true;
  ASSERT_TRUE(Start(host, options, "Ports"));
  host.clearRecords();
  std::vector<float> ramp(kFrames);
  for (std::int32_t j = 0; j < kFrames; ++j)
    ramp[static_cast<std::size_t>(j)] = 0.5f * static_cast<float>(j) / kFrames;
  for (int b = 0; b < 4; ++b)
    EXPECT_EQ(
        Right(
            host,
            {{3, {0x90, 60, 100}}, {9, {0x80, 60, 0}}, {12, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}},
            ramp),
        std::vector<float>(kFrames, 0.0f));
  EXPECT_TRUE(host.midiFromPlugin().empty());
}

}  // namespace midi_modules_project
}  // namespace
}  // namespace quillon::test
