// The host's and MIDI's changes take effect in the order they were given, whatever thread each
// call comes on and whenever the plug-in's ticks come: after the last one, the sound,
// getParameter, effGetProgram, the saved chunk and an instance loaded from it agree with it.
// Through quillon.so: the demo plug-in for values set on two threads, a project of four programs
// for a MIDI program change followed by the host's calls, and the probe plug-in for a chunk
// loaded while the host's program change is on its way.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/GainProgramsProject.h"
#include "tests/plugin/support/ProbeProject.h"
#include "tests/plugin/support/RegisteredTypes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/demo/DemoProject.h"
#include "tools/projectwriter/ControlParameters.h"

namespace quillon::test {
namespace {
namespace host_call_order {

using namespace vst2;

void OnThread(const std::function<void()>& call) { std::thread(call).join(); }

std::int32_t ParameterNamed(InProcessHost& host, const std::string& name) {
  for (std::int32_t i = 0; i < host.effect()->numParams; ++i)
    if (host.parameterName(i) == name) return i;
  return -1;
}

// Every output channel of `blocks` blocks, one after the other.
std::vector<float> Play(InProcessHost& host, int blocks, std::int32_t frames,
                        std::span<const MidiEvent> firstEvents = {}) {
  std::vector<float> heard;
  for (int b = 0; b < blocks; ++b) {
    AudioBlock block = host.makeBlock(frames);
    host.run(block, b == 0 ? firstEvents : std::span<const MidiEvent>{});
    for (const auto& channel : block.outputs)
      heard.insert(heard.end(), channel.begin(), channel.end());
  }
  return heard;
}

// ---- Values set on two threads (the demo plug-in) ----

// How the host behaves between its audio thread's value and its main thread's.
enum class Between { nothing, idlesEvery20ms, timerTicks };

std::string BetweenName(const testing::TestParamInfo<Between>& info) {
  switch (info.param) {
    case Between::nothing:
      return "NeverIdles";
    case Between::idlesEvery20ms:
      return "IdlesEvery20ms";
    case Between::timerTicks:
      return "TheTimerTicksBetween";
  }
  return "";
}

constexpr std::int32_t kDemoBlock = 512;
const MidiEvent kChord[] = {{0, {0x90, 48, 100}}, {0, {0x90, 55, 100}}, {0, {0x90, 64, 100}}};

class TwoThreadsThreadTest : public testing::TestWithParam<Between> {
 protected:
  void SetUp() override {
    demo_ = BundleForTest(QUILLON_PLUGIN, demo::WriteDemoProject(), folder_.Path(), "Demo.so");
  }
  // Loaded and playing a chord for a few blocks; what it played is thrown away.
  void Start(InProcessHost& host) {
    ASSERT_TRUE(host.load(demo_)) << host.error();
    host.start();
    Play(host, 4, kDemoBlock, kChord);
  }
  // What an instance that only ever got `value` on its main thread plays after the same start.
  std::vector<float> Reference(std::int32_t index, float value) {
    InProcessHost host({.blockSize = kDemoBlock});
    Start(host);
    host.setParameter(index, value);
    return Play(host, 20, kDemoBlock);
  }
  // What an instance given `value` before it starts plays from its start.
  std::vector<float> Fresh(std::int32_t index, float value) {
    InProcessHost host({.blockSize = kDemoBlock});
    EXPECT_TRUE(host.load(demo_)) << host.error();
    host.setParameter(index, value);
    host.start();
    return Play(host, 8, kDemoBlock, kChord);
  }

  TempFolder folder_;
  std::filesystem::path demo_;
};

// The host sets 0.2 on its audio thread, then `last` on its main thread before the next block (a
// user moving the host's slider while automation plays): the main thread's value is the one heard,
// read back, saved and loaded, whether it equals the document's value or not.
TEST_P(TwoThreadsThreadTest, TheMainThreadsValueAfterTheAudioThreadsIsTheOneThatStays) {
  struct Case {
    const char* name;
    float last;
  } cases[] = {{"Cutoff", 0.7f}, {"Resonance", 0.8f}, {"Volume", 0.45f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessHost host({.blockSize = kDemoBlock});
    ASSERT_NO_FATAL_FAILURE(Start(host));
    const std::int32_t index = ParameterNamed(host, c.name);
    ASSERT_GE(index, 0);
    const std::string shown = host.parameterDisplay(index);
    OnThread([&] { host.setParameter(index, 0.2f); });  // the host's audio thread
    if (GetParam() == Between::idlesEvery20ms) {
      for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        host.dispatch(effIdle);
      }
    } else if (GetParam() == Between::timerTicks) {
      // No host call ticks: the plug-in's own timer does, and the document then shows 0.2.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (host.parameterDisplay(index) == shown && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_NE(host.parameterDisplay(index), shown) << "no tick came";
    }
    host.setParameter(index, c.last);  // the host's main thread
    EXPECT_FLOAT_EQ(host.getParameter(index), c.last);
    if (GetParam() != Between::nothing) {
      // A tick before the next block reads back no older value.
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      if (GetParam() == Between::idlesEvery20ms) host.dispatch(effIdle);
      EXPECT_FLOAT_EQ(host.getParameter(index), c.last) << "after a tick";
    }

    EXPECT_EQ(Play(host, 20, kDemoBlock), Reference(index, c.last)) << "the sound";
    EXPECT_FLOAT_EQ(host.getParameter(index), c.last);
    const std::vector<std::uint8_t> bank = host.getChunk(ChunkKind::bank);
    const std::string display = host.parameterDisplay(index);

    InProcessHost other({.blockSize = kDemoBlock});
    ASSERT_TRUE(other.load(demo_)) << other.error();
    ASSERT_EQ(other.setChunk(bank, ChunkKind::bank), 1);
    EXPECT_FLOAT_EQ(other.getParameter(index), c.last) << "the saved chunk";
    EXPECT_EQ(other.parameterDisplay(index), display);
    other.start();
    EXPECT_EQ(Play(other, 8, kDemoBlock, kChord), Fresh(index, c.last)) << "the reloaded sound";
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, TwoThreadsThreadTest,
                         testing::Values(Between::nothing, Between::idlesEvery20ms,
                                         Between::timerTicks),
                         BetweenName);

// ---- A MIDI program change followed by the host's calls ----

constexpr std::int32_t kPrograms = kGainPrograms;
constexpr std::int32_t kBlock = 256;
constexpr const auto& kStoredVolts = kGainProgramVolts;
// A new slider value ramps for floor(44100) / 32 samples.
constexpr std::int32_t kRamp = 44100 / 32;

struct Bounce {
  const char* name;
  bool hostSelectsTheProgram;  // effSetProgram(2) after the MIDI program change
  bool idles;                  // ticks of the host's idle calls between some blocks
};
void PrintTo(const Bounce& bounce, std::ostream* out) { *out << bounce.name; }

class MidiThenHostTest : public testing::TestWithParam<Bounce> {
 protected:
  TempFolder folder_;
};

// Offline: MIDI program 2 at sample 60,000, effSetProgram(2) at 70,000, setParameter(0, value) at
// 80,000, all on one thread. The value sounds from the block after it, in program 2, and is saved
// there.
TEST_P(MidiThenHostTest, TheHostsValueAfterAMidiProgramChangeSoundsInThatProgramAndIsSaved) {
  const Bounce& bounce = GetParam();
  const auto plugin =
      BundleForTest(QUILLON_PLUGIN, GainProgramsProject(), folder_.Path(), "Gains.so");
  for (const float value : {0.1f, 0.45f}) {
    SCOPED_TRACE(value);
    InProcessHost host({.blockSize = kBlock, .processLevel = kVstProcessLevelOffline});
    ASSERT_TRUE(host.load(plugin)) << host.error();
    ASSERT_EQ(host.effect()->numPrograms, kPrograms);
    host.start();
    std::vector<float> right;
    std::int64_t setAt = -1;
    for (std::int64_t start = 0; start < 120000; start += kBlock) {
      if (bounce.idles && (start / kBlock) % 40 == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        host.dispatch(effIdle);
      }
      std::vector<MidiEvent> events;
      if (start <= 60000 && 60000 < start + kBlock)
        events.push_back({static_cast<std::int32_t>(60000 - start), {0xC0, 2}});
      if (bounce.hostSelectsTheProgram && start >= 70000 && start < 70000 + kBlock)
        host.dispatch(effSetProgram, 0, 2);
      if (start >= 80000 && setAt < 0) {
        host.setParameter(0, value);
        setAt = start;
      }
      AudioBlock block = host.makeBlock(kBlock);
      host.run(block, events);
      right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
    }
    const float level = value;  // 0..10 V is 0..1; the output is a tenth of the volts
    EXPECT_NEAR(right[static_cast<std::size_t>(setAt - 1)], kStoredVolts[2] / 10.0f, 1e-5f)
        << "program 2 sounded before the host's value";
    EXPECT_NE(right[static_cast<std::size_t>(setAt + 1)],
              right[static_cast<std::size_t>(setAt - 1)])
        << "the block after the call moves";
    for (std::size_t s = static_cast<std::size_t>(setAt + kRamp + 1); s < right.size(); ++s)
      ASSERT_NEAR(right[s], level, 1e-5f) << "sample " << s;
    EXPECT_EQ(host.dispatch(effGetProgram), 2);
    EXPECT_FLOAT_EQ(host.getParameter(0), value);

    const std::vector<std::uint8_t> bank = host.getChunk(ChunkKind::bank);
    InProcessHost other({.blockSize = kBlock});
    ASSERT_TRUE(other.load(plugin)) << other.error();
    ASSERT_EQ(other.setChunk(bank, ChunkKind::bank), 1);
    other.dispatch(effSetProgram, 0, 2);
    EXPECT_FLOAT_EQ(other.getParameter(0), value) << "program 2 of the saved bank";
    other.dispatch(effSetProgram, 0, 0);
    EXPECT_FLOAT_EQ(other.getParameter(0), kStoredVolts[0] / 10.0f) << "program 0 kept its own";
  }
}

INSTANTIATE_TEST_SUITE_P(Bounces, MidiThenHostTest,
                         testing::Values(Bounce{"HostSelectsTheProgram", true, false},
                                         Bounce{"HostSelectsNothing", false, false},
                                         Bounce{"HostSelectsTheProgramAndIdles", true, true},
                                         Bounce{"HostSelectsNothingAndIdles", false, true}),
                         [](const testing::TestParamInfo<Bounce>& info) {
                           return std::string(info.param.name);
                         });

// ---- A chunk loaded while the host's program change is on its way ----

constexpr std::int32_t kProbeBlock = 256;
// The probe's level output for a normalised Cutoff (0..100, heard as a hundredth).
float ProbeLevelOf(float normalised) { return normalised; }

// The host selects program 2 on its audio thread, then loads a chunk on its main thread before the
// next block: the program stays, and the chunk's values are the ones heard, read back and saved.
// A program chunk lands in program 2; a bank gives program 2 its own values.
TEST(ChunkAfterProgramChangeThreadTest, TheProgramChosenBeforeTheChunkStaysAndHoldsTheChunk) {
  TempFolder folder;
  const auto probe =
      BundleForTest(QUILLON_PROBE_PLUGIN, WriteProbeProject(), folder.Path(), "Probe.so");
  // The chunks, made by another instance: program 3 at 0.9 (a program chunk), and a bank whose
  // program 2 holds 0.6 and program 0 holds 0.1.
  std::vector<std::uint8_t> program, bank;
  {
    InProcessHost maker;
    ASSERT_TRUE(maker.load(probe)) << maker.error();
    maker.dispatch(effSetProgram, 0, 3);
    maker.setParameter(0, 0.9f);
    program = maker.getChunk(ChunkKind::program);
    maker.dispatch(effSetProgram, 0, 2);
    maker.setParameter(0, 0.6f);
    maker.dispatch(effSetProgram, 0, 0);
    maker.setParameter(0, 0.1f);
    bank = maker.getChunk(ChunkKind::bank);
  }
  struct Case {
    const char* name;
    ChunkKind kind;
    float program2, program0;  // afterwards
  } cases[] = {{"program chunk", ChunkKind::program, 0.9f, 0.0f},
               {"bank", ChunkKind::bank, 0.6f, 0.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessHost host({.blockSize = kProbeBlock});
    ASSERT_TRUE(host.load(probe)) << host.error();
    host.start();
    Play(host, 2, kProbeBlock);
    OnThread([&] { host.dispatch(effSetProgram, 0, 2); });  // the host's audio thread
    ASSERT_EQ(host.setChunk(c.kind == ChunkKind::program ? program : bank, c.kind), 1);
    // A chunk's values reach the DSP side within one service of its queue (441 samples).
    Play(host, 4, kProbeBlock);
    AudioBlock block = host.makeBlock(kProbeBlock);
    host.run(block);
    EXPECT_EQ(block.outputs[kProbeLevel], std::vector<float>(kProbeBlock, ProbeLevelOf(c.program2)))
        << "the sound";
    EXPECT_EQ(host.dispatch(effGetProgram), 2);
    EXPECT_FLOAT_EQ(host.getParameter(0), c.program2);

    const std::vector<std::uint8_t> saved = host.getChunk(ChunkKind::bank);
    InProcessHost other;
    ASSERT_TRUE(other.load(probe)) << other.error();
    ASSERT_EQ(other.setChunk(saved, ChunkKind::bank), 1);
    other.dispatch(effSetProgram, 0, 2);
    EXPECT_FLOAT_EQ(other.getParameter(0), c.program2) << "program 2 saved";
    other.dispatch(effSetProgram, 0, 0);
    EXPECT_FLOAT_EQ(other.getParameter(0), c.program0) << "program 0 saved";
  }
}

// Two host calls before one block, one on the main (document) thread and one on the audio thread,
// in both orders: the later one is heard from the block's first sample, read back and saved.
TEST(OrderAcrossThreadsThreadTest, OfTwoCallsBeforeABlockTheLaterOneStays) {
  TempFolder folder;
  const auto probe =
      BundleForTest(QUILLON_PROBE_PLUGIN, WriteProbeProject(), folder.Path(), "Probe.so");
  std::vector<std::uint8_t> chunk;  // Cutoff at 0.9
  {
    InProcessHost maker;
    ASSERT_TRUE(maker.load(probe)) << maker.error();
    maker.setParameter(0, 0.9f);
    chunk = maker.getChunk(ChunkKind::program);
  }
  using Call = std::function<void(InProcessHost&)>;
  const Call value3 = [](InProcessHost& h) { h.setParameter(0, 0.3f); };
  const Call value6 = [](InProcessHost& h) { h.setParameter(0, 0.6f); };
  const Call loadChunk = [&](InProcessHost& h) {
    EXPECT_EQ(h.setChunk(chunk, ChunkKind::program), 1);
  };
  const Call program2 = [](InProcessHost& h) { h.dispatch(effSetProgram, 0, 2); };
  const Call program3 = [](InProcessHost& h) { h.dispatch(effSetProgram, 0, 3); };
  struct Case {
    const char* name;
    Call main, audio;
    bool audioFirst;
    float level;  // afterwards: the Cutoff heard and read back
    std::int32_t program;
  } cases[] = {
      {"main's value, then the audio thread's", value3, value6, false, 0.6f, 0},
      {"the audio thread's value, then main's", value3, value6, true, 0.3f, 0},
      {"main's chunk, then the audio thread's value", loadChunk, value6, false, 0.6f, 0},
      {"the audio thread's value, then main's chunk", loadChunk, value6, true, 0.9f, 0},
      // Program p holds p / 4 of the Cutoff's 0..100.
      {"main's program, then the audio thread's", program2, program3, false, 0.0075f, 3},
      {"the audio thread's program, then main's", program2, program3, true, 0.005f, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InProcessHost host({.blockSize = kProbeBlock});
    ASSERT_TRUE(host.load(probe)) << host.error();
    host.start();
    Play(host, 2, kProbeBlock);
    if (c.audioFirst) OnThread([&] { c.audio(host); });
    c.main(host);
    if (!c.audioFirst) OnThread([&] { c.audio(host); });
    AudioBlock block = host.makeBlock(kProbeBlock);
    host.run(block);
    EXPECT_EQ(block.outputs[kProbeLevel], std::vector<float>(kProbeBlock, c.level)) << "the sound";
    EXPECT_EQ(host.dispatch(effGetProgram), c.program);
    // What the host reads back follows another thread's program change at the next tick.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    host.dispatch(effIdle);
    EXPECT_FLOAT_EQ(host.getParameter(0), c.level);

    const std::vector<std::uint8_t> saved = host.getChunk(ChunkKind::bank);
    InProcessHost other;
    ASSERT_TRUE(other.load(probe)) << other.error();
    ASSERT_EQ(other.setChunk(saved, ChunkKind::bank), 1);
    other.dispatch(effSetProgram, 0, c.program);
    EXPECT_FLOAT_EQ(other.getParameter(0), c.level) << "saved";
  }
}

}  // namespace host_call_order
}  // namespace
}  // namespace quillon::test
