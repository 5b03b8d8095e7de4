// A take's disk whose every fsync takes 2 s (a stick with many dirty pages, a network share): a
// host of its own at 96 kHz records its input ramp in 32-bit float through a Wave Recorder whose
// right channel is a Wave Player of a file on another folder, in real time and offline, under the
// preloaded file system (RefusingFileSystem.cpp). The take holds every frame the host sent, the
// player's channel holds sound in every frame (it never ran short), and no message tells of a
// disk that did not keep up.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/TakeHostProcess.h"
#include "tests/plugin/support/TakePlaying.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/RiffFiles.h"
#include "tests/support/TempFolder.h"

namespace quillon::test::recorder_slow_disk {
namespace {

constexpr std::int32_t kRate = 96000;
constexpr std::int32_t kBlockFrames = kRate / 100;  // the take host's 10 ms

struct SlowTake {
  const char* name;
  const char* then;     // the take host's "live" (real time) or "close" (offline)
  std::int32_t blocks;  // of 10 ms
};

void PrintTo(const SlowTake& take, std::ostream* out) { *out << take.name; }

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  float value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

class RecorderSlowDiskTest : public PlayThroughTest,
                             public testing::WithParamInterface<SlowTake> {};

TEST_P(RecorderSlowDiskTest, TheTakeKeepsEveryFrameAndThePlayerNeverRunsShort) {
  const SlowTake& slow = GetParam();
  const std::filesystem::path elsewhere = folder_ / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  // Longer than the take, never 0: a frame the player could not bring reads as silence.
  std::vector<std::int16_t> samples;
  for (std::int64_t k = 0; k < static_cast<std::int64_t>(slow.blocks + 200) * kBlockFrames; ++k)
    samples.push_back(static_cast<std::int16_t>(1000 + k % 20000));
  WriteFileBytes(elsewhere / "long.wav", WavFile(1, 1, kRate, 16, Pcm16(samples)));
  const std::u16string played = (elsewhere / "long.wav").u16string();
  const std::filesystem::path plugin = Bundle(
      [&](PlayThroughParts& p) {
        ModuleRecord& player = p.Add(u"Wave Player", WavePlayerPins(), u"Player");
        p.Store(*player.plugs[4], played);
        ModuleRecord& w = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
        p.Store(*w.plugs[2], u"take");
        p.Store(*w.plugs[3], u"1");  // 32 bit float
        p.Store(*w.plugs[4], u"0");  // until the engine stops
        p.Wire(p.audioIn, *w.plugs[0]);
        p.Wire(*player.plugs[2], *w.plugs[1]);
      },
      slow.name);
  const std::filesystem::path data = folder_ / slow.name;
  std::filesystem::create_directories(data);

  const HostRun run =
      RunTakeHost(plugin, slow.blocks, 0, slow.then,
                  {"QUILLON_SLOW_FSYNC_MS=2000", "QUILLON_SLOW_FSYNC_IN=" + data.string()}, kRate);
  ASSERT_TRUE(Exited(run)) << run.status.value_or(-1) << run.told;
  EXPECT_EQ(run.told.find("did not keep up"), std::string::npos) << run.told;
  EXPECT_EQ(run.told.find("frames of silence"), std::string::npos) << run.told;

  const std::vector<std::uint8_t> take = ReadBytes(data / "take.wav");
  const std::int64_t frames = static_cast<std::int64_t>(slow.blocks) * kBlockFrames;
  ASSERT_EQ(take.size(), 44u + static_cast<std::size_t>(frames) * 8) << run.told;
  std::int64_t wrongInput = 0, silentPlayer = 0, firstSound = -1;
  for (std::int64_t n = 0; n < frames; ++n) {
    const std::size_t at = 44 + static_cast<std::size_t>(n) * 8;
    if (FloatAt(take, at) != TakeInput(n)) ++wrongInput;
    if (FloatAt(take, at + 4) == 0.0f) {
      if (firstSound >= 0) ++silentPlayer;
    } else if (firstSound < 0) {
      firstSound = n;
    }
  }
  EXPECT_EQ(wrongInput, 0) << "frames of the host's input not in the take";
  EXPECT_GE(firstSound, 0) << "the player never played";
  EXPECT_LT(firstSound, kBlockFrames) << "the player started late";
  EXPECT_EQ(silentPlayer, 0) << "frames the player ran short";
}

INSTANTIATE_TEST_SUITE_P(Hosts, RecorderSlowDiskTest,
                         testing::Values(SlowTake{"RealTime", "live", 500},
                                         // Past the 10 s the ring holds: blocks wait for the disk.
                                         SlowTake{"Offline", "close", 2500}),
                         [](const testing::TestParamInfo<SlowTake>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace quillon::test::recorder_slow_disk
