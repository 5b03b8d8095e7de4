// Audio and MIDI through quillon.so as a host drives it: a bundled project of the document
// classes, the "VST Input" and "VST Output" modules the plug-in adds, the engine life cycle and the
// block hand-shake.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "plugin/io/ug_vst_out.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/HostProjects.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kFrames = 256;

// Input channel c, sample j: a value no other sample of the test has.
float InputSample(std::int32_t c, std::int64_t j) {
  return 0.001f * static_cast<float>(j + 1) + 0.5f * c;
}

void FillInputs(AudioBlock& block, std::int64_t start) {
  for (std::size_t c = 0; c < block.inputs.size(); ++c)
    for (std::int32_t j = 0; j < block.frames; ++j)
      block.inputs[c][j] = InputSample(static_cast<std::int32_t>(c), start + j);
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
        ASSERT_FLOAT_EQ(block.outputs[c][j], block.inputs[c][j] + added)
            << "channel " << c << " sample " << j;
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
  EXPECT_FLOAT_EQ(untouched.outputs[0][0], 0.25f)
      << "the accumulating call leaves the outputs alone";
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
  const std::vector<MidiEvent> events = {{0, {0x90, 60, 100}},
                                         {17, {0x81, 61, 0}},
                                         {-5, {0xB0, 7, 90}},
                                         {kFrames - 1, {0xF0, 0x7E, 0x01, 0xF7}}};
  Run(host, events);
  const std::vector<MidiEvent> expected = {{0, {0x90, 60, 100}},
                                           {0, {0xB0, 7, 90}},
                                           {17, {0x81, 61, 0}},
                                           {kFrames - 1, {0xF0, 0x7E, 0x01, 0xF7}}};
  EXPECT_EQ(host.midiFromPlugin(), expected) << "a negative offset arrives at the block start";
  host.clearRecords();
  Run(host);
  EXPECT_TRUE(host.midiFromPlugin().empty()) << "events are consumed by one block";
}

// A burst far beyond what a player sends reaches the host whole: a lost note-off would leave the
// host's instrument sounding.
TEST_F(HostAudioTest, ABurstOfTwoThousandMessagesInOneBlockReachesTheHostWhole) {
  InProcessHost host;
  Start(host);
  Run(host);
  std::vector<MidiEvent> events;
  for (int i = 0; i < 1000; ++i) {
    const auto key = static_cast<std::uint8_t>(i % 128);
    events.push_back({i % kFrames, {0x90, key, 100}});
    events.push_back({i % kFrames, {0x80, key, 0}});
  }
  host.clearRecords();
  Run(host, events);
  const std::vector<MidiEvent>& got = host.midiFromPlugin();
  ASSERT_EQ(got.size(), events.size());
  const auto offs =
      std::count_if(got.begin(), got.end(), [](const MidiEvent& e) { return e.bytes[0] == 0x80; });
  EXPECT_EQ(offs, 1000);
}

// A flood far beyond the engine's first event pool and a block's allowance (more than 16,384
// messages in one block, as a host may send when it renders offline): what the block cannot take
// in follows in the next blocks, in order, and not one message is lost.
TEST_F(HostAudioTest, AFloodBeyondTheEventPoolReachesTheHostWholeAndInOrder) {
  constexpr int kFlood = 18000;
  InProcessHost host;
  Start(host);
  Run(host);
  std::vector<MidiEvent> events;
  for (int i = 0; i < kFlood; ++i) {
    const auto status = static_cast<std::uint8_t>((i % 2 == 0 ? 0x90 : 0x80) | (i / 16256) % 16);
    events.push_back({i * kFrames / kFlood,
                      {status, static_cast<std::uint8_t>(i % 128),
                       static_cast<std::uint8_t>((i / 128) % 127 + 1)}});
  }
  host.clearRecords();
  Run(host, events);
  std::vector<std::vector<std::uint8_t>> got;
  for (int block = 0; block < 40 && got.size() < events.size(); ++block) {
    for (const MidiEvent& e : host.midiFromPlugin()) got.push_back(e.bytes);
    host.clearRecords();
    Run(host);
  }
  ASSERT_EQ(got.size(), events.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(got[i], events[i].bytes) << "message " << i;
}

// A 100-byte SysEx takes a 116-byte record of the output module's FIFO (a 12-byte header, the
// bytes, padding), so one record of a run of them has its bytes wrap around the FIFO's end: it
// reaches the host cut to 64 bytes, the others whole.
TEST_F(HostAudioTest, AWrappedSysexReachesTheHostCutTo64BytesAndTheOthersWhole) {
  InProcessHost host;
  Start(host);
  Run(host);
  constexpr int kRecord = 116;
  int wrapping = 0;
  for (;; ++wrapping) {
    const int bytesStart = (kRecord * wrapping) % ug_vst_out::kFifoBytes + 12;
    if (bytesStart < ug_vst_out::kFifoBytes && bytesStart + 100 > ug_vst_out::kFifoBytes) break;
  }
  const int runs = wrapping + 2;
  std::vector<std::size_t> lengths;
  for (int b = 0; b < runs; ++b) {
    std::vector<std::uint8_t> sysex(100, static_cast<std::uint8_t>(b & 0x7F));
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
  EXPECT_EQ(lengths[static_cast<std::size_t>(wrapping)], 64u);
  EXPECT_EQ(std::count(lengths.begin(), lengths.end(), 100u), runs - 1);
}

// A host that gets its SysEx records wrong: counts below 1 or beyond any message, no bytes, no
// record. Those are skipped; the good note among them passes.
TEST_F(HostAudioTest, DamagedHostSysexIsSkippedAndTheRestOfTheListPasses) {
  InProcessHost host;
  Start(host);
  Run(host);
  std::uint8_t bytes[8] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7, 0, 0};
  auto sysex = [&](std::int32_t count, std::uint8_t* dump) {
    vst2::VstMidiSysexEvent e{};
    e.type = vst2::kVstSysExType;
    e.byteSize = sizeof e;
    e.deltaFrames = 2;
    e.dumpBytes = count;
    e.sysexDump = reinterpret_cast<char*>(dump);
    return e;
  };
  vst2::VstMidiSysexEvent negative = sysex(-5, bytes), empty = sysex(0, bytes),
                          huge = sysex(1 << 30, bytes), missing = sysex(6, nullptr);
  vst2::VstMidiEvent note{};
  note.type = vst2::kVstMidiType;
  note.byteSize = sizeof note;
  note.deltaFrames = 5;
  note.midiData[0] = static_cast<char>(0x90);
  note.midiData[1] = 60;
  note.midiData[2] = 100;
  struct {
    std::int32_t numEvents;
    std::intptr_t reserved;
    vst2::VstEvent* events[6];
  } list{6,
         0,
         {reinterpret_cast<vst2::VstEvent*>(&negative), reinterpret_cast<vst2::VstEvent*>(&empty),
          nullptr, reinterpret_cast<vst2::VstEvent*>(&huge),
          reinterpret_cast<vst2::VstEvent*>(&missing), reinterpret_cast<vst2::VstEvent*>(&note)}};
  host.clearRecords();
  host.dispatch(vst2::effProcessEvents, 0, 0, &list);
  ExpectPassThrough(Run(host));
  const std::vector<MidiEvent> expected = {{5, {0x90, 60, 100}}};
  EXPECT_EQ(host.midiFromPlugin(), expected);
  list.numEvents = -3;
  host.clearRecords();
  host.dispatch(vst2::effProcessEvents, 0, 0, &list);
  ExpectPassThrough(Run(host));
  EXPECT_TRUE(host.midiFromPlugin().empty()) << "a negative count is an empty list";
}

// With can-mono the host may take one channel each way: then the plug-in reads and writes that
// one only (both audio pins use it). The sanitizer build shows any touch beyond it.
TEST_F(HostAudioTest, AMonoArrangementTheHostAcceptedIsAllThePlugInTouches) {
  InProcessHost host;
  HostProjectOptions options;
  options.canMono = true;
  ASSERT_TRUE(host.load(Bundle(options, "Mono.so"))) << host.error();
  host.open();
  vst2::VstSpeakerArrangement mono{};
  mono.type = vst2::kSpeakerArrMono;
  mono.numChannels = 1;
  ASSERT_EQ(host.dispatch(vst2::effSetSpeakerArrangement, 0, reinterpret_cast<std::intptr_t>(&mono),
                          &mono),
            1);
  host.setSampleRate(44100);
  host.setBlockSize(kFrames);
  host.resume();
  std::vector<float> in(kFrames), out(kFrames, 0.25f);
  for (std::int32_t j = 0; j < kFrames; ++j) in[static_cast<std::size_t>(j)] = InputSample(0, j);
  float* inputs[1] = {in.data()};
  float* outputs[1] = {out.data()};
  host.effect()->processReplacing(host.effect(), inputs, outputs, kFrames);
  EXPECT_EQ(out, in);
  host.close();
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
  EXPECT_NE(said.find("This patch contains a FEEDBACK path, Please remove."), std::string::npos)
      << said;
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
      const bool whole =
          std::all_of(block.outputs.begin(), block.outputs.end(), [&](const std::vector<float>& c) {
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

// The C library's generator belongs to the host process: the plug-in neither reseeds nor draws from it.
TEST_F(HostAudioTest, LoadingAndPlayingLeaveTheHostsRandomSequenceAlone) {
  std::srand(1234);
  const int first = std::rand();
  const int second = std::rand();
  std::srand(1234);
  InProcessHost host;
  Start(host);
  Run(host);
  host.close();
  EXPECT_EQ(std::rand(), first);
  EXPECT_EQ(std::rand(), second);
}

}  // namespace
}  // namespace quillon::test
