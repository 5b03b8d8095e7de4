// Audio and MIDI through quillon.so as a host drives it: a bundled project of the document
// classes, the "VST Input" and "VST Output" modules the plug-in adds, the engine life cycle and the
// block hand-shake.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/HostProjects.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kFrames = 256;

// Input channel c, sample j: a value no other sample of the test has.
float InputSample(std::int32_t c, std::int64_t j) { return 0.001f * static_cast<float>(j + 1) + 0.5f * c; }

void FillInputs(AudioBlock& block, std::int64_t start) {
  for (std::size_t c = 0; c < block.inputs.size(); ++c)
    for (std::int32_t j = 0; j < block.frames; ++j) block.inputs[c][j] = InputSample(static_cast<std::int32_t>(c), start + j);
}

void FillOutputs(AudioBlock& block, float value) {
  for (auto& channel : block.outputs) std::fill(channel.begin(), channel.end(), value);
}

class HostAudioTest : public testing::Test {
 protected:
  std::filesystem::path Bundle(const HostProjectOptions& options, const std::string& name) {
    return BundleForTest(QUILLON_PLUGIN, WriteHostProject(options), folder_.Path(), name);
  }
  // Loads and starts; the host then runs blocks of kFrames.
  void Start(InProcessHost& host, const HostProjectOptions& options = {}) {
    ASSERT_TRUE(host.load(Bundle(options, "Thru.so"))) << host.error();
    host.start();
  }
  // One block: inputs from the running sample count, outputs pre-filled.
  AudioBlock Run(InProcessHost& host, std::span<const MidiEvent> events = {},
                 ProcessCall call = ProcessCall::replacing, float prefill = 0.25f) {
    AudioBlock block = host.makeBlock(kFrames);
    FillInputs(block, played_);
    FillOutputs(block, prefill);
    host.run(block, events, call);
    played_ += kFrames;
    return block;
  }
  void ExpectPassThrough(const AudioBlock& block, float added = 0.0f) {
    for (std::size_t c = 0; c < block.outputs.size(); ++c)
      for (std::int32_t j = 0; j < block.frames; ++j)
        ASSERT_FLOAT_EQ(block.outputs[c][j], block.inputs[c][j] + added) << "channel " << c << " sample " << j;
  }
  static bool Silent(const AudioBlock& block) {
    for (const auto& channel : block.outputs)
      for (float s : channel)
        if (s != 0.0f) return false;
    return true;
  }

  TempFolder folder_;
  std::int64_t played_ = 0;
};

TEST_F(HostAudioTest, AudioPassesSampleExactThroughTheProjectsWires) {
  InProcessHost host;
  Start(host);
  ASSERT_EQ(host.effect()->numInputs, 2);
  ASSERT_EQ(host.effect()->numOutputs, 2);
  for (int b = 0; b < 4; ++b) ExpectPassThrough(Run(host));
}

TEST_F(HostAudioTest, BlocksBeforeTheFirstResumeAreSilentAndProcessAddsWhereReplacingReplaces) {
  InProcessHost host;
  ASSERT_TRUE(host.load(Bundle({}, "Thru.so"))) << host.error();
  host.open();
  EXPECT_TRUE(Silent(Run(host))) << "no engine before resume";
  const AudioBlock untouched = Run(host, {}, ProcessCall::accumulating);
  EXPECT_FLOAT_EQ(untouched.outputs[0][0], 0.25f) << "the accumulating call leaves the outputs alone";
  host.setSampleRate(44100);
  host.setBlockSize(kFrames);
  host.resume();
  ExpectPassThrough(Run(host, {}, ProcessCall::accumulating), 0.25f);
  ExpectPassThrough(Run(host));
  ExpectPassThrough(Run(host, {}, ProcessCall::accumulating, 1.0f), 1.0f);
}

TEST_F(HostAudioTest, MidiReachesTheHostWithItsFrameOffsets) {
  InProcessHost host;
  Start(host);
  EXPECT_EQ(host.canDo("receiveVstMidiEvent"), 1);
  EXPECT_EQ(host.canDo("sendVstMidiEvent"), 1);
  Run(host);
  host.clearRecords();
  const std::vector<MidiEvent> events = {{0, {0x90, 60, 100}}, {17, {0x81, 61, 0}}, {-5, {0xB0, 7, 90}},
                                         {kFrames - 1, {0xF0, 0x7E, 0x01, 0xF7}}};
  Run(host, events);
  const std::vector<MidiEvent> expected = {{0, {0x90, 60, 100}}, {0, {0xB0, 7, 90}}, {17, {0x81, 61, 0}},
                                           {kFrames - 1, {0xF0, 0x7E, 0x01, 0xF7}}};
  EXPECT_EQ(host.midiFromPlugin(), expected) << "a negative offset arrives at the block start";
  host.clearRecords();
  Run(host);
  EXPECT_TRUE(host.midiFromPlugin().empty()) << "events are consumed by one block";
}

// The output module's FIFO holds 1024 bytes; a 100-byte SysEx record takes 116, so the ninth one
// wraps around the end: it reaches the host cut to 64 bytes, the others whole.
TEST_F(HostAudioTest, AWrappedSysexReachesTheHostCutTo64BytesAndTheOthersWhole) {
  InProcessHost host;
  Start(host);
  Run(host);
  std::vector<std::size_t> lengths;
  for (int b = 0; b < 12; ++b) {
    std::vector<std::uint8_t> sysex(100, static_cast<std::uint8_t>(b));
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    host.clearRecords();
    Run(host, std::vector<MidiEvent>{{3, sysex}});
    ASSERT_EQ(host.midiFromPlugin().size(), 1u) << b;
    const MidiEvent& got = host.midiFromPlugin()[0];
    EXPECT_EQ(got.deltaFrames, 3);
    lengths.push_back(got.bytes.size());
    EXPECT_TRUE(std::equal(got.bytes.begin() + 1, got.bytes.begin() + 63, sysex.begin() + 1)) << b;
  }
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 64u), 1);
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 100u), 11);
}

TEST_F(HostAudioTest, SuspendAndResumeKeepTheEngineAndSendAllSoundOff) {
  InProcessHost host;
  Start(host);
  ExpectPassThrough(Run(host));
  host.suspend();
  EXPECT_TRUE(Silent(Run(host))) << "suspended";
  host.clearRecords();
  host.resume();
  ExpectPassThrough(Run(host));
  const std::vector<MidiEvent> allSoundOff = {{0, {0xB0, 0x78, 0x00}}};
  EXPECT_EQ(host.midiFromPlugin(), allSoundOff);
}

TEST_F(HostAudioTest, ANewSampleRateRebuildsWithoutAllSoundOffAndKeepsPlaying) {
  InProcessHost host;
  Start(host);
  ExpectPassThrough(Run(host));
  host.suspend();
  host.setSampleRate(48000);
  host.clearRecords();
  host.resume();
  ExpectPassThrough(Run(host));
  EXPECT_TRUE(host.midiFromPlugin().empty()) << "a rebuilt graph has no sound to stop";
  host.suspend();
  host.setBlockSize(100);
  host.resume();
  AudioBlock odd = host.makeBlock(100);
  FillInputs(odd, 0);
  host.run(odd);
  ExpectPassThrough(odd);
}

TEST_F(HostAudioTest, AFeedbackLoopIsReportedOnceAndThePlugInStaysSilent) {
  InProcessHost host;
  HostProjectOptions options;
  options.feedbackLoop = true;
  ASSERT_TRUE(host.load(Bundle(options, "Loop.so"))) << host.error();
  testing::internal::CaptureStderr();
  host.start();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("This patch contains a FEEDBACK path, Please remove."), std::string::npos) << said;
  for (int b = 0; b < 3; ++b) EXPECT_TRUE(Silent(Run(host)));
  host.close();
}

TEST_F(HostAudioTest, AnUnusedOuterInputIsNoHostChannel) {
  InProcessHost host;
  HostProjectOptions options;
  options.channels = 1;
  options.unusedInput = true;
  Start(host, options);
  EXPECT_EQ(host.effect()->numInputs, 1);
  ExpectPassThrough(Run(host));
}

// The host's audio thread runs blocks while its GUI thread suspends, resumes and changes the
// sample rate (a rebuild): every block is either passed through whole or silent.
TEST_F(HostAudioTest, HandshakeKeepsBlocksWholeAcrossThreadsThreadTest) {
  InProcessHost host;
  Start(host);
  std::atomic<bool> stop{false};
  std::atomic<int> passed{0}, silent{0}, torn{0};
  std::thread audio([&] {
    AudioBlock block = host.makeBlock(64);
    for (int n = 0; !stop.load(); ++n) {
      const float level = 0.001f * static_cast<float>(n % 500 + 1);
      for (auto& channel : block.inputs) std::fill(channel.begin(), channel.end(), level);
      host.run(block);
      const bool whole = std::all_of(block.outputs.begin(), block.outputs.end(), [&](const std::vector<float>& c) {
        return std::all_of(c.begin(), c.end(), [&](float s) { return s == level; });
      });
      if (whole) {
        ++passed;
      } else if (Silent(block)) {
        ++silent;
      } else {
        ++torn;
      }
    }
  });
  for (int i = 0; i < 30; ++i) {
    host.suspend();
    if (i % 10 == 9) host.setSampleRate(i % 20 == 9 ? 48000 : 44100);
    host.resume();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop.store(true);
  audio.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(passed.load(), 0);
  host.close();
}

}  // namespace
}  // namespace quillon::test
