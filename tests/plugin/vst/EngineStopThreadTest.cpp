// The engine's stop and restart through quillon.so, as hosts that never idle the plug-in meet
// them (the plug-in's own timer then does the work): a tick never waits for the audio thread, so
// no host call waits for a tick, and the graph goes only once no block or host call may use it.
// A "Wave Recorder" that cannot open its take stops the engine as it starts, while the host has
// resumed the plug-in but calls no block: saving and making another instance take no longer than
// ever, and once the host plays the output fades out over 50 ms and stays silent. A restart-
// needing host control (an oversampled structure's rate, public) set on the host's audio thread
// every 20 blocks: each rebuild ends in the sound it broke, with no report from the sanitizers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "tests/plugin/support/OversampledProjects.h"
#include "tests/plugin/support/RealTimePlayer.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace engine_stop {

constexpr std::int32_t kBlock = 256;
constexpr double kRate = 44100.0;
const HostOptions kHost{.sampleRate = kRate, .blockSize = kBlock};
// A hang guard: no host call waits for a tick or for the audio thread, which sends no block while
// they are measured (a call that did would wait until the host plays). The save's own work, with
// a busy two-core machine's margin; the sanitizers' builds run it several times slower.
constexpr double kSavingBoundMs = kSanitizerBuild ? 1000.0 : 500.0;

double MillisecondsOf(const std::function<void()>& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

TEST(EngineStopThreadTest, AStopWhileTheHostPausesHoldsUpNoHostCallAndFadesOnceItPlays) {
  TempFolder folder;
  const auto stopping = BundleForTest(
      QUILLON_PLUGIN, WritePlayThroughProject({[](PlayThroughParts& p) {
        ModuleRecord& recorder = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
        p.Store(*recorder.plugs[2], std::u16string(300, u'x'));  // longer than a name may be
        p.Wire(p.audioIn, *recorder.plugs[0]);
      }}),
      folder.Path(), "Stops.so");
  InProcessHost host(kHost);
  ASSERT_TRUE(host.load(stopping)) << host.error();
  // Another instance of the plug-in (its library is loaded: making one is its entry call alone)
  // costs what making one costs, the sanitizers' share included, and nothing more.
  const auto makeAnother = [&](InProcessHost& another) {
    return MillisecondsOf([&] { EXPECT_TRUE(another.load(stopping)) << another.error(); });
  };
  double making = 0.0;
  {
    InProcessHost another;
    making = makeAnother(another);
  }
  host.start();
  // The plug-in's timer has taken the engine's stop meanwhile; no block comes.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  InProcessHost another;
  const double makingNow = makeAnother(another);
  const double saving =
      MillisecondsOf([&] { EXPECT_FALSE(host.getChunk(ChunkKind::program).empty()); });
  RecordProperty("makingMs", static_cast<int>(making));
  RecordProperty("makingDuringTheStopMs", static_cast<int>(makingNow));
  RecordProperty("savingMs", static_cast<int>(saving));
  EXPECT_LT(makingNow, making + kSavingBoundMs)
      << "ms to make another instance (" << making << " before)";
  EXPECT_LT(saving, kSavingBoundMs) << "ms to save";
  another.close();

  std::vector<float> left;
  RealTimePlayer player(host, {}, {.block = kBlock, .rate = kRate, .noteEvery = 0, .input = 0.5f},
                        [&](int, const AudioBlock& block) {
                          left.insert(left.end(), block.outputs[0].begin(), block.outputs[0].end());
                        });
  ASSERT_TRUE(HostWaits(host, HostIdles::never, [&] { return player.Blocks() >= 100; }));
  player.Stop();
  // From the first sample on, the gain falls by 1/2205 a sample (50 ms) to silence, which stays.
  constexpr int kFade = 2205;
  ASSERT_GT(left.size(), static_cast<std::size_t>(2 * kFade));
  for (std::size_t n = 0; n < left.size(); ++n) {
    const double expected = 0.5 * std::max(0.0, 1.0 - static_cast<double>(n) / kFade);
    ASSERT_NEAR(left[n], expected, 2e-3) << "sample " << n;
    if (n >= kFade) {
      ASSERT_EQ(left[n], 0.0f) << "sample " << n;
    }
  }
  host.close();
}

class RestartFromTheAudioThreadThreadTest : public testing::TestWithParam<HostIdles> {
 protected:
  TempFolder folder_;
};

TEST_P(RestartFromTheAudioThreadThreadTest, EachRebuildEndsInSoundAndNoneTouchesAGoneEngine) {
  const auto plugin =
      BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject({WithOversampledStructure(2, 5, true)}),
                    folder_.Path(), "Rates.so");
  InProcessHost host(kHost);
  ASSERT_TRUE(host.load(plugin)) << host.error();
  std::int32_t rate = 0;
  while (rate < host.effect()->numParams && host.parameterName(rate) != "Oversampling/Rate") ++rate;
  ASSERT_LT(rate, host.effect()->numParams) << "the host sees no rate";
  host.start();
  // "Off=0,2x=2,3x=3,4x=4,8x=8,16x=16,32x=32": 2x and 4x in turn, for 3 s; then 1 s of no change.
  // The left output is the input untouched, but for a restart's fade and the blocks until the
  // rebuild (none when the rebuild comes before the next block).
  constexpr int kFlipEvery = 20, kFlipping = 520, kAfter = 170;
  std::vector<bool> whole(RealTimePlayer::kMaxBlocks, false);
  RealTimePlayer player(
      host,
      [&](int b, std::vector<MidiEvent>&) {
        if (b < kFlipping && b % kFlipEvery == 0)
          host.setParameter(rate, (b / kFlipEvery) % 2 == 0 ? 3.0f / 6.0f : 1.0f / 6.0f);
      },
      {.block = kBlock, .rate = kRate, .noteEvery = 0, .input = 0.5f},
      [&](int b, const AudioBlock& block) {
        whole[static_cast<std::size_t>(b)] = std::all_of(
            block.outputs[0].begin(), block.outputs[0].end(), [](float s) { return s == 0.5f; });
      });
  ASSERT_TRUE(HostWaits(host, GetParam(), [&] { return player.Blocks() >= kFlipping + kAfter; }));
  player.Stop();
  int restarts = 0, longest = 0, faded = 0;
  for (int b = 0; b < player.Blocks(); ++b) {
    if (!whole[static_cast<std::size_t>(b)]) {
      longest = std::max(longest, ++faded);
    } else if (faded > 0) {
      ++restarts;
      faded = 0;
    }
  }
  RecordProperty("restarts", restarts);
  RecordProperty("longestFadedBlocks", longest);
  EXPECT_EQ(faded, 0) << "the sound did not come back";
  EXPECT_GE(restarts, 5);
  EXPECT_LE(longest, 172) << "blocks of fade and silence (1 s)";
  host.close();
}

std::string HabitName(const testing::TestParamInfo<HostIdles>& info) {
  return info.param == HostIdles::never ? "NeverIdles" : "IdlesEvery20ms";
}

INSTANTIATE_TEST_SUITE_P(Hosts, RestartFromTheAudioThreadThreadTest,
                         testing::Values(HostIdles::never, HostIdles::every20ms), HabitName);

}  // namespace engine_stop
}  // namespace
}  // namespace quillon::test
