// What the host set itself is not reported back to it: quillon.so loaded as a host loads it, its
// editor open in a real X server, gets a bank chunk, a program chunk and a program whose values
// differ from the project's, on the host's GUI thread or on another of its threads. Each moves
// the knob on the panel, the sound and the value the host reads back, and the host is told to read
// the values again (audioMasterUpdateDisplay), but gets no audioMasterAutomate: a host writing
// automation would record points nobody made, and one that marks its session changed would ask to
// save a session nobody touched. A drag on the knob afterwards is still reported.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/GainProgramsProject.h"
#include "tests/plugin/support/KnobProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace hosts_own_changes_test {

using namespace vst2;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kBlock = 512;
constexpr std::int32_t kSide = kKnobEditorSide;
constexpr std::int32_t kCentre = kKnobSide / 2;

// The frame the knob shows for a position p: round(10 x p).
std::uint32_t FrameFor(float p) {
  return KnobFrameColour(static_cast<std::int32_t>(p * (kKnobFrames - 1) + 0.5f));
}

// The last automation notice for parameter 0.
std::optional<float> LastAutomation(const InProcessHost& host) {
  std::optional<float> last;
  for (const Automation& a : host.automations())
    if (a.index == 0) last = a.value;
  return last;
}

// The chunks a host saved from another instance of the same plug-in: the bank with program 0 at
// 0.6 and program 2 at 0.9 (the project holds 0 and 0.5), and program 0 at 0.4.
struct SavedChunks {
  std::vector<std::uint8_t> bank, program;
};

SavedChunks SaveChunks(const std::filesystem::path& library) {
  InProcessHost source;
  if (!source.load(library)) return {};
  source.dispatch(effSetProgram, 0, 2);
  source.setParameter(0, 0.9f);
  source.dispatch(effSetProgram, 0, 0);
  source.setParameter(0, 0.6f);
  SavedChunks saved;
  saved.bank = source.getChunk(ChunkKind::bank);
  source.setParameter(0, 0.4f);
  saved.program = source.getChunk(ChunkKind::program);
  source.close();
  return saved;
}

// The host's GUI thread idles, then its audio thread (the same here) plays a block, the first with
// `events`, until `shows` holds for the block (at most 20 s); then a few more, so that anything
// left waiting for a host call has gone.
bool Settles(InProcessHost& host, const std::function<bool(const AudioBlock&)>& shows,
             std::span<const MidiEvent> events = {}) {
  const auto cycle = [&](std::span<const MidiEvent> with) {
    host.dispatch(effEditIdle);
    host.dispatch(effIdle);
    AudioBlock block = host.makeBlock(kBlock);
    host.run(block, with);
    return block;
  };
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  bool shown = shows(cycle(events));
  while (!shown && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    shown = shows(cycle({}));
  }
  for (int i = 0; i < 5; ++i) cycle({});
  return shown;
}

bool Near(float a, float b) { return std::fabs(a - b) < 1e-5f; }

// The host thread that makes the host's own changes.
struct Road {
  const char* name;
  bool otherThread;
};
void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

void OnRoad(bool otherThread, const std::function<void()>& call) {
  if (otherThread)
    std::thread(call).join();
  else
    call();
}

class HostsOwnChangesThreadTest : public testing::TestWithParam<Road> {
 protected:
  // The knob, the sound (left output) and the host's read-back all show `value`.
  bool Settles(X11TestHost& parent, float value) {
    return hosts_own_changes_test::Settles(host_, [&](const AudioBlock& block) {
      return Near(block.outputs[0].back(), value) && Near(host_.getParameter(0), value) &&
             parent.Grab(kSide, kSide).Pixel(kCentre, kCentre) == FrameFor(value);
    });
  }

  TempFolder folder_;
  InProcessHost host_{{.blockSize = kBlock}};
};

TEST_P(HostsOwnChangesThreadTest, TheHostsChunksAndProgramsAreNotReportedBackAndAPanelDragIs) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  const auto library =
      BundleForTest(QUILLON_PROBE_PLUGIN, WriteKnobProject(), folder_.Path(), "Own.so");
  const SavedChunks saved = SaveChunks(library);
  ASSERT_FALSE(saved.bank.empty());
  ASSERT_FALSE(saved.program.empty());
  ASSERT_TRUE(host_.load(library)) << host_.error();
  host_.start();
  X11TestHost parent(kSide, kSide);
  ASSERT_EQ(host_.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 1);
  ASSERT_TRUE(Settles(parent, 0.0f)) << "program 0 holds 0";

  struct Step {
    const char* what;
    std::function<bool()> call;  // true when the plug-in took it
    float value;
  };
  const Step steps[] = {
      {"a bank chunk", [&] { return host_.setChunk(saved.bank, ChunkKind::bank) == 1; }, 0.6f},
      {"a program chunk", [&] { return host_.setChunk(saved.program, ChunkKind::program) == 1; },
       0.4f},
      {"a program of the bank",
       [&] {
         host_.dispatch(effSetProgram, 0, 2);
         return host_.dispatch(effGetProgram) == 2;
       },
       0.9f},
  };
  for (const Step& step : steps) {
    host_.clearRecords();
    bool taken = false;
    OnRoad(GetParam().otherThread, [&] { taken = step.call(); });
    EXPECT_TRUE(taken) << step.what;
    EXPECT_TRUE(Settles(parent, step.value))
        << step.what << ": the knob, the sound and the host's read-back take its value";
    // Sent once the document took the change, after any automation it made.
    EXPECT_TRUE(hosts_own_changes_test::Settles(
        host_, [&](const AudioBlock&) { return host_.calls(audioMasterUpdateDisplay) > 0; }))
        << step.what << ": the host is told to read the values again";
    EXPECT_EQ(host_.calls(audioMasterAutomate), 0)
        << step.what << " came back as automation, last " << LastAutomation(host_).value_or(-1);
  }

  // Down 40 pixels at 0.005 a pixel: 0.9 to 0.7, the user's edit.
  host_.clearRecords();
  const unsigned long editor = parent.Children().at(0);
  parent.SendButton(editor, true, 1, kCentre, kCentre);
  parent.SendMotion(editor, kCentre, kCentre + 20, 0x100);
  parent.SendMotion(editor, kCentre, kCentre + 40, 0x100);
  parent.SendButton(editor, false, 1, kCentre, kCentre + 40);
  EXPECT_TRUE(Settles(parent, 0.7f)) << "the drag moved the knob, the sound and the read-back";
  const std::optional<float> notice = LastAutomation(host_);
  ASSERT_TRUE(notice) << "the host heard of the user's edit";
  EXPECT_NEAR(*notice, 0.7f, 1e-5f);

  host_.dispatch(effEditClose);
  EXPECT_EQ(parent.Errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Roads, HostsOwnChangesThreadTest,
                         testing::Values(Road{"OnTheGuiThread", false},
                                         Road{"OnAnotherThread", true}),
                         [](const testing::TestParamInfo<Road>& info) {
                           return std::string(info.param.name);
                         });

// A MIDI program change from the host's MIDI is the user's act, as a panel edit is: the host hears
// of the value it moved, and records it where it writes automation. The host's own choices after
// it, on its GUI thread or another, are not reported back; each has it read the values again.
TEST(HostsProgramsThreadTest, AMidiProgramChangeIsReportedAndTheHostsOwnChoicesAreNot) {
  TempFolder folder;
  InProcessHost host({.blockSize = kBlock});
  ASSERT_TRUE(
      host.load(BundleForTest(QUILLON_PLUGIN, GainProgramsProject(), folder.Path(), "Gains.so")))
      << host.error();
  host.start();
  // The program, the sound (right output) and the read-back are `program`'s, and the host was
  // told to read the values again: sent once the document took the program, after any
  // automation it made.
  const auto settles = [&](std::int32_t program, std::span<const MidiEvent> events = {}) {
    const float value = kGainProgramVolts[program] / 10.0f;
    return Settles(
        host,
        [&](const AudioBlock& block) {
          return host.dispatch(effGetProgram) == program && Near(block.outputs[1].back(), value) &&
                 Near(host.getParameter(0), value) && host.calls(audioMasterUpdateDisplay) > 0;
        },
        events);
  };
  ASSERT_TRUE(Settles(host, [&](const AudioBlock& block) {
    return Near(block.outputs[1].back(), kGainProgramVolts[0] / 10.0f);
  }));

  host.clearRecords();
  const MidiEvent change[] = {{kBlock / 2, {0xC0, 2}}};
  EXPECT_TRUE(settles(2, change)) << "the MIDI program change";
  const std::optional<float> notice = LastAutomation(host);
  ASSERT_TRUE(notice) << "the MIDI program change moved the value the host reads";
  EXPECT_NEAR(*notice, kGainProgramVolts[2] / 10.0f, 1e-5f);

  struct Choice {
    const char* road;
    std::int32_t program;
    bool otherThread;
  };
  for (const Choice& choice :
       {Choice{"another thread", 3, true}, Choice{"the GUI thread", 1, false},
        Choice{"another thread, back", 2, true}}) {
    host.clearRecords();
    OnRoad(choice.otherThread, [&] { host.dispatch(effSetProgram, 0, choice.program); });
    EXPECT_TRUE(settles(choice.program)) << choice.road;
    EXPECT_EQ(host.calls(audioMasterAutomate), 0)
        << "the host's choice on " << choice.road << " came back as automation";
  }
  host.close();
}

}  // namespace hosts_own_changes_test
}  // namespace
}  // namespace quillon::test
