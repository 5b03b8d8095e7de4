// A take's disk whose every fsync takes 2 s (a stick with many dirty pages, a network share): a
// host of its own at 96 kHz records its input ramp in 32-bit float through a Wave Recorder whose
// right channel is a Wave Player of a file on another folder, in real time and offline, under the
// preloaded file system (RefusingFileSystem.cpp). The take holds every frame the host sent, the
// player's channel holds sound in every frame (it never ran short), and no message tells of a
// disk that did not keep up; with 5-s syncs too, in real time (a new file's data and its name
// are flushed one sync at a time). A take's end never holds a restart: a public Polyphony moved
// during a take, live and offline, silences the sound and holds effIdle no longer than on a plain
// folder, the offline render is the same, and both takes are whole. Eight recorders close about
// as fast as one, every take whole and named once the process is gone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/TakeHostProcess.h"
#include "tests/plugin/support/TakePlaying.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/RiffFiles.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test::recorder_slow_disk {
namespace {

constexpr std::int32_t kRate = 96000;
constexpr std::int32_t kBlockFrames = kRate / 100;  // the take host's 10 ms

struct SlowTake {
  const char* name;
  const char* then;     // the take host's "live" (real time) or "close" (offline)
  std::int32_t blocks;  // of 10 ms
  int syncMs;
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

  const HostRun run = RunTakeHost(plugin, slow.blocks, 0, slow.then,
                                  {"QUILLON_SLOW_FSYNC_MS=" + std::to_string(slow.syncMs),
                                   "QUILLON_SLOW_FSYNC_IN=" + data.string()},
                                  kRate);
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
                         testing::Values(SlowTake{"RealTime", "live", 500, 2000},
                                         // Past the 10 s the ring holds: blocks wait for the disk.
                                         SlowTake{"Offline", "close", 2500, 2000},
                                         // A first flush's data and name: 10 s back to back.
                                         SlowTake{"RealTimeFiveSecondSyncs", "live", 1300, 5000}),
                         [](const testing::TestParamInfo<SlowTake>& info) {
                           return info.param.name;
                         });

// What a take host said it measured ("NAME VALUE" lines), and the sizes of the takes it logged
// as replaced: "take.wav now holds this take (N bytes); the earlier take there (M bytes".
std::map<std::string, std::string> Measured(const std::string& told) {
  std::map<std::string, std::string> measured;
  std::istringstream lines(told);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (std::regex_match(line, m, std::regex(R"(([a-z-]+) ([0-9a-f]+))"))) measured[m[1]] = m[2];
  }
  return measured;
}

long Number(const std::map<std::string, std::string>& measured, const std::string& name) {
  const auto found = measured.find(name);
  return found == measured.end() ? -1 : std::stol(found->second);
}

struct Restart {
  const char* name;
  const char* then;  // "restart" (real time) or "restart-offline"
};

void PrintTo(const Restart& restart, std::ostream* out) { *out << restart.name; }

class RecorderRestartSlowDiskTest : public testing::TestWithParam<Restart> {
 protected:
  // A synthesizer of 8 voices whose Polyphony the host sees, with a Wave Recorder beside them
  // that records "take" until the engine stops; run by the take host at 44.1 kHz, every fsync in
  // its data folder taking `syncMs` (0: a plain folder).
  HostRun Run(const std::string& name, int syncMs, int blocks) {
    projectwriter::SynthProjectOptions options{
        .midi = true, .polyphony = 8, .reserveVoices = 3, .publicPolyphony = true};
    options.addition = [](projectwriter::SynthParts& p) {
      ModuleRecord& w = p.r.Module(p.r.Type(u"Wave Recorder", 0x1100, WaveRecorderPins()),
                                   u"Recorder", p.handle++);
      p.r.AddChild(p.top, w.record);
      p.r.Decorate(*w.plugs[2], "Plug_decorator_default").Wstring(u"take");
      p.r.Decorate(*w.plugs[4], "Plug_decorator_default").Wstring(u"0");
    };
    const std::filesystem::path plugin = BundleForTest(
        QUILLON_PLUGIN, projectwriter::WriteSynthProject(options), folder_.Path(), name + ".so");
    data_ = folder_.Path() / name;
    std::filesystem::create_directories(data_);
    std::vector<std::string> settings;
    if (syncMs > 0)
      settings = {"QUILLON_SLOW_FSYNC_MS=" + std::to_string(syncMs),
                  "QUILLON_SLOW_FSYNC_IN=" + data_.string()};
    return RunTakeHost(plugin, blocks, blocks, GetParam().then, settings);
  }
  TempFolder folder_;
  std::filesystem::path data_;
};

TEST_P(RecorderRestartSlowDiskTest, ATakesEndNeverHoldsTheRestart) {
  constexpr int kBlocks = 400;
  const HostRun plain = Run("Plain", 0, kBlocks);
  ASSERT_TRUE(Exited(plain)) << plain.status.value_or(-1) << plain.told;
  const HostRun slow = Run("Slow", 2000, kBlocks);
  ASSERT_TRUE(Exited(slow)) << slow.status.value_or(-1) << slow.told;
  const auto p = Measured(plain.told), s = Measured(slow.told);
  ASSERT_GE(Number(p, "silent-blocks"), 0) << plain.told;
  ASSERT_GE(Number(s, "silent-blocks"), 0) << slow.told;
  // Live, a loaded machine's ticks come some blocks apart from one run to the next (a take's end
  // held it for hundreds).
  EXPECT_LE(Number(s, "silent-blocks"), Number(p, "silent-blocks") + 20) << slow.told;
  EXPECT_LE(Number(s, "idle-ms"), Number(p, "idle-ms") + 1000) << slow.told;
  if (std::string(GetParam().then) == "restart-offline") {
    EXPECT_EQ(s.at("output"), p.at("output")) << "the render differs";
  }
  // The new take replaced the old one at its name (told as the earlier take, though it ended after
  // the new one began): both whole, every block in one of them but the restart's silence.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      slow.told, m,
      std::regex(
          R"(take\.wav now holds this take \(([0-9]+) bytes\); the earlier take there \(([0-9]+) bytes)")))
      << slow.told;
  const std::int64_t newer = std::stoll(m[1]), older = std::stoll(m[2]);
  const std::vector<std::uint8_t> take = ReadBytes(data_ / "take.wav");
  ASSERT_EQ(static_cast<std::int64_t>(take.size()), newer);
  EXPECT_EQ(take[40] | take[41] << 8 | take[42] << 16 | take[43] << 24, newer - 44);
  const std::int64_t frames = (newer - 44) / 2 + (older - 44) / 2;
  EXPECT_GT(older - 44, 2 * kTakeBlockFrames * (kBlocks / 3 - 1));
  // The run's own silence, bounded against the plain folder's above.
  EXPECT_GE(frames, static_cast<std::int64_t>(kTakeBlockFrames) *
                        (kBlocks - Number(s, "silent-blocks") - 10))
      << slow.told;
  EXPECT_LE(frames, static_cast<std::int64_t>(kTakeBlockFrames) * kBlocks);
  EXPECT_EQ(slow.told.find("frames of silence"), std::string::npos) << slow.told;
}

INSTANTIATE_TEST_SUITE_P(Hosts, RecorderRestartSlowDiskTest,
                         testing::Values(Restart{"RealTime", "restart"},
                                         Restart{"Offline", "restart-offline"}),
                         [](const testing::TestParamInfo<Restart>& info) {
                           return info.param.name;
                         });

// Eight recorders whose every fsync takes 2 s: the host's close waits about as long as it waits
// for one, and every take is whole under its name once the process is gone.
TEST_F(RecorderSlowDiskTest, ClosingEndsTheTakesSideBySide) {
  constexpr int kBlocks = 150;
  const auto run = [&](int recorders) {
    const std::string name = "Recorders" + std::to_string(recorders);
    const std::filesystem::path plugin = Bundle(
        [&](PlayThroughParts& p) {
          for (int k = 0; k < recorders; ++k) {
            ModuleRecord& w = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
            p.Store(*w.plugs[2], u"take" + std::u16string(1, static_cast<char16_t>(u'0' + k)));
            p.Store(*w.plugs[4], u"0");
            p.Wire(p.audioIn, *w.plugs[0]);
          }
        },
        name);
    const std::filesystem::path data = folder_ / name;
    std::filesystem::create_directories(data);
    const HostRun host =
        RunTakeHost(plugin, kBlocks, 0, "timed",
                    {"QUILLON_SLOW_FSYNC_MS=2000", "QUILLON_SLOW_FSYNC_IN=" + data.string()});
    EXPECT_TRUE(Exited(host)) << host.status.value_or(-1) << host.told;
    for (int k = 0; k < recorders; ++k)
      EXPECT_EQ(ReadBytes(data / ("take" + std::to_string(k) + ".wav")), WaveTake(kBlocks * 441))
          << k << host.told;
    return Number(Measured(host.told), "close-ms");
  };
  const long one = run(1);
  const long eight = run(8);
  ASSERT_GT(one, 0);
  EXPECT_LE(eight, one + 2000) << "one take's end: " << one << " ms";
}

}  // namespace
}  // namespace quillon::test::recorder_slow_disk
