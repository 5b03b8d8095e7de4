// What the host changes reaches the DSP graph of the plug-in, heard through the probe plug-in
// (quillon.so's libraries with the "Parameter Probe" module): a parameter or program set from the
// host's audio thread sounds from the first sample of the next block, in the order the host made
// the changes; one made on the GUI thread within one service of the GUI-to-DSP queue; the host's
// tempo and transport from the block whose time info carries them. A rebuild a module asks for
// fades the output out first; a module that throws silences its blocks and is reported once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/ProbeProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

using namespace vst2;

constexpr std::int32_t kBlockFrames = 256;
constexpr std::int32_t kLevel = 0, kTempo = 1, kTransport = 2;  // host output channels
constexpr float kRange = 100.0f;                                // the parameter's maximum

// The probe's level output for a parameter value v of 0..100.
float LevelOf(float v) { return v / 100.0f; }

class HostChangesReachTheDspTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto library =
        BundleForTest(QUILLON_PROBE_PLUGIN, WriteProbeProject(), folder_.Path(), "Probe.so");
    ASSERT_TRUE(host_.load(library)) << host_.error();
    ASSERT_EQ(host_.effect()->numOutputs, 3);
    ASSERT_EQ(host_.parameterName(0), "Cutoff") << "the persistent parameter comes first";
    ASSERT_EQ(host_.effect()->numPrograms, 4);
  }
  // As a host's audio or automation thread calls it.
  static void FromAnotherThread(const std::function<void()>& call) { std::thread(call).join(); }
  std::vector<float> Run(std::int32_t channel) {
    AudioBlock block = host_.makeBlock(kBlockFrames);
    host_.run(block);
    return block.outputs[static_cast<std::size_t>(channel)];
  }
  static std::vector<float> Flat(float value) { return std::vector<float>(kBlockFrames, value); }
  // The host's idle calls for a while; the application's GUI timer runs every 24 ms or so.
  void PumpIdle() {
    for (int i = 0; i < 40; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      host_.dispatch(effIdle);
    }
  }

  TempFolder folder_;
  InProcessHost host_;
};

TEST_F(HostChangesReachTheDspTest,
       ParametersAndProgramsFromTheAudioThreadSoundAtTheNextBlockThreadTest) {
  host_.start();
  EXPECT_EQ(Run(kLevel), Flat(LevelOf(0.0f))) << "program 0 holds 0";

  FromAnotherThread([&] { host_.setParameter(0, 0.5f); });
  EXPECT_EQ(Run(kLevel), Flat(LevelOf(0.5f * kRange))) << "from the block's first sample";
  EXPECT_FLOAT_EQ(host_.getParameter(0), 0.5f);

  FromAnotherThread([&] { host_.dispatch(effSetProgram, 0, 2); });
  EXPECT_EQ(Run(kLevel), Flat(LevelOf(2 / 4.0f))) << "program p holds p / 4";
  EXPECT_EQ(host_.dispatch(effGetProgram), 2);

  // Two changes before one block: the later one is what the block plays.
  FromAnotherThread([&] {
    host_.dispatch(effSetProgram, 0, 1);
    host_.setParameter(0, 0.75f);
  });
  EXPECT_EQ(Run(kLevel), Flat(LevelOf(0.75f * kRange)))
      << "the parameter set after the program change";
  FromAnotherThread([&] {
    host_.setParameter(0, 0.3f);
    host_.dispatch(effSetProgram, 0, 3);
  });
  EXPECT_EQ(Run(kLevel), Flat(LevelOf(3 / 4.0f)))
      << "the program chosen after the parameter was set";

  // Many changes of one parameter between two blocks: only the last counts.
  FromAnotherThread([&] {
    for (int i = 1; i <= 50; ++i) host_.setParameter(0, 0.01f * static_cast<float>(i));
  });
  EXPECT_EQ(Run(kLevel), Flat(LevelOf(0.5f * kRange)));
  host_.close();
}

TEST_F(HostChangesReachTheDspTest, ChangesOnTheGuiThreadArriveWithinOneQueueService) {
  host_.start();
  Run(kLevel);
  struct Case {
    const char* name;
    std::function<void()> change;
    float before, after;
  } cases[] = {
      {"parameter", [&] { host_.setParameter(0, 0.5f); }, LevelOf(0.0f), LevelOf(0.5f * kRange)},
      {"program", [&] { host_.dispatch(effSetProgram, 0, 2); }, LevelOf(0.5f * kRange),
       LevelOf(2 / 4.0f)},
  };
  for (const Case& c : cases) {
    c.change();
    // The queue is read about every 10 ms of audio: 441 samples at most at 44100 Hz.
    std::vector<float> heard;
    for (int b = 0; b < 3; ++b) {
      const std::vector<float> block = Run(kLevel);
      heard.insert(heard.end(), block.begin(), block.end());
    }
    const auto step = std::find(heard.begin(), heard.end(), c.after);
    ASSERT_NE(step, heard.end()) << c.name << " never arrived";
    EXPECT_LE(step - heard.begin(), 441) << c.name;
    EXPECT_TRUE(std::all_of(heard.begin(), step, [&](float s) { return s == c.before; })) << c.name;
    EXPECT_TRUE(std::all_of(step, heard.end(), [&](float s) { return s == c.after; })) << c.name;
  }
  host_.close();
}

TEST_F(HostChangesReachTheDspTest, HostTempoAndTransportReachTheModules) {
  VstTimeInfo info{};
  info.sampleRate = 44100.0;
  info.tempo = 120.0;
  info.ppqPos = 0.0;
  info.flags = kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;
  host_.setTimeInfo(info);
  host_.start();
  AudioBlock first = host_.makeBlock(kBlockFrames);
  host_.run(first);
  EXPECT_EQ(first.outputs[kTempo], Flat(120.0f / 1000.0f)) << "the first block's time info";
  EXPECT_EQ(first.outputs[kTransport], Flat(1.0f));
  EXPECT_NE(host_.lastTimeInfoFilter() & kVstTempoValid, 0);
  EXPECT_NE(host_.lastTimeInfoFilter() & kVstTransportPlaying, 0);
  AudioBlock block = host_.makeBlock(kBlockFrames);
  info.tempo = 90.5;
  info.flags = kVstTempoValid | kVstPpqPosValid;  // stopped
  host_.setTimeInfo(info);
  host_.run(block);
  EXPECT_EQ(block.outputs[kTempo], Flat(90.5f / 1000.0f));
  EXPECT_EQ(block.outputs[kTransport], Flat(0.0f));
  host_.close();
}

// A module asks for a rebuild: the output fades to silence over 50 ms, every channel at the same
// gain, and the rebuilt graph plays again. An accumulating block before the fade adds at full gain.
TEST_F(HostChangesReachTheDspTest, ARebuildAModuleAsksForFadesOutIn50MsAndPlaysAgainThreadTest) {
  VstTimeInfo info{};
  info.tempo = 120.0;
  info.flags = kVstTempoValid | kVstTransportPlaying;
  host_.setTimeInfo(info);
  host_.start();
  FromAnotherThread([&] { host_.setParameter(0, 0.5f); });
  ASSERT_EQ(Run(kLevel), Flat(LevelOf(50.0f)));
  FromAnotherThread([&] { host_.setParameter(0, kProbeRestartLevel / kRange); });
  ASSERT_EQ(Run(kLevel), Flat(LevelOf(kProbeRestartLevel)));
  PumpIdle();  // the request reaches the GUI thread, which asks the engine for the fade

  AudioBlock added = host_.makeBlock(kBlockFrames);
  for (auto& channel : added.outputs) channel.assign(kBlockFrames, 1.0f);
  host_.run(added, {}, ProcessCall::accumulating);
  EXPECT_EQ(added.outputs[kLevel], Flat(1.0f + LevelOf(kProbeRestartLevel)));
  std::vector<float> level, tempo;
  for (int b = 0; b < 10; ++b) {
    AudioBlock block = host_.makeBlock(kBlockFrames);
    host_.run(block);
    level.insert(level.end(), block.outputs[kLevel].begin(), block.outputs[kLevel].end());
    tempo.insert(tempo.end(), block.outputs[kTempo].begin(), block.outputs[kTempo].end());
  }
  // g(0) = 1, g(j+1) = g(j) - 20 / 44100: silence after 2205 samples, up to the sum's rounding.
  for (std::size_t j = 0; j < level.size(); ++j) {
    const float gain = std::max(0.0f, 1.0f - static_cast<float>(j) / 2205.0f);
    ASSERT_NEAR(level[j], LevelOf(kProbeRestartLevel) * gain, 1e-5) << "sample " << j;
    ASSERT_NEAR(tempo[j], 0.12f * gain, 1e-5) << "sample " << j;
    if (j >= 2207) {
      ASSERT_EQ(level[j], 0.0f) << j;
    }
  }
  PumpIdle();  // the fade's end reaches the GUI thread, which rebuilds
  EXPECT_EQ(Run(kTempo), Flat(0.12f)) << "the rebuilt graph plays";
  host_.close();
}

TEST_F(HostChangesReachTheDspTest, AModuleThatThrowsSilencesItsBlocksAndIsReportedOnceThreadTest) {
  host_.start();
  FromAnotherThread([&] { host_.setParameter(0, 0.5f); });
  ASSERT_EQ(Run(kLevel), Flat(LevelOf(50.0f)));
  testing::internal::CaptureStderr();
  FromAnotherThread([&] { host_.setParameter(0, kProbeThrowingLevel / kRange); });
  for (int b = 0; b < 4; ++b) {
    AudioBlock block = host_.makeBlock(kBlockFrames);
    for (auto& channel : block.outputs) channel.assign(kBlockFrames, 0.25f);
    host_.run(block);
    for (const auto& channel : block.outputs) ASSERT_EQ(channel, Flat(0.0f)) << "block " << b;
  }
  PumpIdle();  // the report crosses to the GUI thread
  const std::string said = testing::internal::GetCapturedStderr();
  const std::string report = "The audio engine met an error and outputs silence.";
  const auto first = said.find(report);
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(report, first + 1), std::string::npos) << "reported once: " << said;
  host_.close();
}

}  // namespace
}  // namespace quillon::test
