// A MIDI program change that the project's "QN Patch Automator" receives switches the plug-in's
// program as the host sees it: effGetProgram answers the new program, its name is the current
// one, the host is asked to refresh its display, and the sound is the new program's.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/RegisteredTypes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/ControlParameters.h"

namespace quillon::test {
namespace {
namespace midi_program_change_test {

using namespace vst2;

constexpr std::int32_t kPrograms = 4;
constexpr std::int32_t kBlock = 256;
// "Slider"'s "Signal Out"; the automator's "MIDI In" after its 17 GUI pins.
constexpr std::size_t kSliderOut = 6, kAutomatorMidiIn = 17 + 1;

// The slider's stored volts in program p; the right output carries a tenth of it.
float StoredVolts(std::int32_t program) { return 1.0f + 2.0f * static_cast<float>(program); }
float SoundOf(std::int32_t program) { return StoredVolts(program) / 10.0f; }

// A structure "Inner" inside the top one whose own "QN Patch Automator" takes the host's MIDI.
void AddInnerAutomator(PlayThroughParts& p, TypeRecord& automatorType) {
  constexpr std::uint16_t kIn = 0, kOut = 1, kMidi = 2;
  ModuleRecord& inner = p.r.Structure(u"Inner", p.handle++);
  ModuleRecord& io = p.r.Module(*p.r.FindType(u"IO Mod"), u"IO", p.handle++);
  p.r.AddChild(inner, io.record);
  PlugRecord& outside = p.r.AddIoPlug(inner, kIn, kMidi);
  PlugRecord& inside = p.r.AddIoPlug(io, kOut, kMidi);
  DocumentRecords::Pair(outside, inside);
  ModuleRecord& automator = p.r.Module(automatorType, u"Inner Automator", p.handle++, "CUG2");
  p.r.AddChild(inner, automator.record);
  p.r.AddChild(inner, p.r.Wire(inside, *automator.plugs[kAutomatorMidiIn], p.handle++));
  p.r.AddChild(p.top, inner.record);
  p.Wire(p.midiIn, outside);
}

// A "Slider" on the right output, its value stored for each program, and a "QN Patch Automator"
// fed from the host's MIDI; or, with `innerTakesMidi`, one that takes no MIDI beside an inner
// structure's that does.
std::vector<std::uint8_t> ProgramsProject(bool innerTakesMidi = false) {
  PlayThroughOptions options;
  options.title = u"Programs";
  options.addition = [innerTakesMidi](PlayThroughParts& p) {
    ModuleRecord& slider = AddControl(p, u"Slider", "Ctl_Slider", {10, 10, 60, 70});
    p.Wire(*slider.plugs[kSliderOut], *p.after.plugs[0]);
    TypeRecord& automatorType = p.r.PatchAutomatorType();
    ModuleRecord& automator = p.r.Module(automatorType, u"Automator", p.handle++, "CUG2");
    p.r.AddChild(p.top, automator.record);
    if (innerTakesMidi)
      AddInnerAutomator(p, automatorType);
    else
      p.Wire(p.midiIn, *automator.plugs[kAutomatorMidiIn]);
    StoredControl level{.owner = &slider};
    for (std::int32_t program = 0; program < kPrograms; ++program)
      level.programs.push_back(StoredVolts(program));
    p.top.patchManager = &ControlParameters(p.r.Model(), {level}, p.handle);
  };
  options.header = [](ArchiveModel&, projectwriter::ProjectHeader& header) {
    header.programCount = kPrograms;
  };
  return WritePlayThroughProject(options);
}

MidiEvent ProgramChange(std::int32_t program, std::int32_t at) {
  return {at, {0xC0, static_cast<std::uint8_t>(program)}};
}

// How a host drives the instance between blocks.
struct HostHabit {
  const char* name;
  bool idles;  // effIdle every 20 ms of the wall clock
};
void PrintTo(const HostHabit& habit, std::ostream* out) { *out << habit.name; }

class MidiProgramChangeTest : public testing::TestWithParam<HostHabit> {
 protected:
  void Load(const std::vector<std::uint8_t>& project) {
    ASSERT_TRUE(host_.load(BundleForTest(QUILLON_PLUGIN, project, folder_.Path(), "Programs.so")))
        << host_.error();
    host_.start();
    ASSERT_EQ(host_.effect()->numPrograms, kPrograms);
  }

  // Eight 20 ms slots of the wall clock, each of two blocks or more, the first block with
  // `events`; the idling host calls effIdle at the start of each slot. The right output at the
  // end.
  float Play(std::span<const MidiEvent> events = {}) {
    constexpr auto kSlot = std::chrono::milliseconds(20);
    AudioBlock block = host_.makeBlock(kBlock);
    host_.run(block, events);
    for (int slot = 0; slot < 8; ++slot) {
      const auto end = std::chrono::steady_clock::now() + kSlot;
      if (GetParam().idles) host_.dispatch(effIdle);
      for (int played = 0; played < 2 || std::chrono::steady_clock::now() < end; ++played) {
        host_.run(block);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    return block.outputs[1].back();
  }

  TempFolder folder_;
  InProcessHost host_;
};

TEST_P(MidiProgramChangeTest, AProgramChangeFromMidiIsTheHostsProgramAndItsSound) {
  ASSERT_NO_FATAL_FAILURE(Load(ProgramsProject()));
  EXPECT_NEAR(Play(), SoundOf(0), 1e-5f);
  ASSERT_EQ(host_.dispatch(effGetProgram), 0);

  struct Step {
    std::int32_t program;
    const char* why;
  };
  for (const Step& step : {Step{2, "a change in the block's middle"}, Step{3, "a second change"},
                           Step{0, "back to the first program"}}) {
    const int displays = host_.calls(audioMasterUpdateDisplay);
    const MidiEvent change[] = {ProgramChange(step.program, kBlock / 2)};
    EXPECT_NEAR(Play(change), SoundOf(step.program), 1e-5f) << step.why;
    EXPECT_EQ(host_.dispatch(effGetProgram), step.program) << step.why;
    EXPECT_EQ(host_.programName(), host_.text(effGetProgramNameIndexed, step.program).text)
        << step.why;
    EXPECT_GT(host_.calls(audioMasterUpdateDisplay), displays)
        << step.why << ": the host is told to show the new program";
  }

  // A program the host cannot select is not the host's program.
  const MidiEvent beyond[] = {ProgramChange(kPrograms + 2, 0)};
  Play(beyond);
  EXPECT_EQ(host_.dispatch(effGetProgram), 0);

  // The host's own choice afterwards sounds and stays.
  host_.dispatch(effSetProgram, 0, 1);
  EXPECT_NEAR(Play(), SoundOf(1), 1e-5f);
  EXPECT_EQ(host_.dispatch(effGetProgram), 1);
}

// An inner structure's programs are its own: neither the host's program nor the top's sound moves.
TEST_P(MidiProgramChangeTest, AnInnerStructuresProgramChangeIsNotTheHosts) {
  ASSERT_NO_FATAL_FAILURE(Load(ProgramsProject(true)));
  const MidiEvent change[] = {ProgramChange(2, 0)};
  EXPECT_NEAR(Play(change), SoundOf(0), 1e-5f);
  EXPECT_EQ(host_.dispatch(effGetProgram), 0);
}

INSTANTIATE_TEST_SUITE_P(HostHabits, MidiProgramChangeTest,
                         testing::Values(HostHabit{"IdlesEvery20ms", true},
                                         HostHabit{"NeverIdles", false}),
                         [](const testing::TestParamInfo<HostHabit>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace midi_program_change_test
}  // namespace
}  // namespace quillon::test
