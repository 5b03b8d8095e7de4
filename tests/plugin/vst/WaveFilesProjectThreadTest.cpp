// WAV files in projects played through quillon.so: "Wave Player" and "Audio In" play a file of
// the plug-in's data folder sample for sample; "Wave Recorder" records the host's input in the
// offline host, and Python's own wave module reads the file back with the same samples and header
// fields, for a set length and when the engine stops first. While a project plays and records,
// the host's audio thread reads, writes, opens, locks and allocates nothing: the worker does; nor
// when the disk falls behind and 32 players run short, which one of them tells the user.
// A structure of 160 voices streams a file in 128 of them at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/threads/Locks.h"
#include "platform/threads/PollingWorker.h"
#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/ThreadCallWatch.h"
#include "tests/plugin/support/WatchedHost.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/RiffFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadIo.h"
#include "tools/offline/OfflineRender.h"
#include "tools/projectwriter/SynthProjects.h"
#include "tests/support/TextFiles.h"

namespace quillon::test::wave_projects {
namespace {

constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kText = 1, kAudio = 5;
constexpr std::int32_t kFrames = 512;
constexpr double kRate = 44100.0;

// What Python's wave module reads: channels, sample width, rate, frame count, then the samples.
struct OutsideWav {
  std::vector<std::int64_t> fields;
  std::vector<std::int32_t> samples;
};

OutsideWav ReadWithPythonWave(const std::filesystem::path& file) {
  const std::string command =
      "python3 -c \"import sys, wave, struct\n"
      "w = wave.open(sys.argv[1], 'rb')\n"
      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"
      "d = w.readframes(w.getnframes())\n"
      "print(*struct.unpack('<%dh' % (len(d) // 2), d))\" '" +
      file.string() + "'";
  OutsideWav got;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return got;
  std::string text;
  char buffer[65536];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  pclose(pipe);
  std::istringstream lines(text);
  std::string header;
  std::getline(lines, header);
  std::istringstream fields(header);
  for (std::int64_t v; fields >> v;) got.fields.push_back(v);
  for (std::int32_t v; lines >> v;) got.samples.push_back(v);
  return got;
}

class WaveFilesProjectThreadTest : public PlayThroughTest {
 protected:
  // The bundle of `project` with the 16-bit mono `samples` as "long.wav" in its data folder.
  std::filesystem::path WithLongFile(const std::function<void(PlayThroughParts&)>& project,
                                     const std::string& name,
                                     const std::vector<std::int16_t>& samples) {
    const std::filesystem::path plugin = Bundle(project, name);
    std::filesystem::create_directories(folder_ / name);
    WriteFileBytes(folder_ / name / "long.wav", WavFile(1, 1, 44100, 16, Pcm16(samples)));
    return plugin;
  }
};

// A block's buffers handed to processReplacing as a host's audio thread hands them, the pointer
// arrays made once: calling it allocates nothing on the host's side.
struct DirectBlock {
  explicit DirectBlock(InProcessHost& h) : host(h), block(h.makeBlock(kFrames)) {
    for (auto& channel : block.inputs) inputs.push_back(channel.data());
    for (auto& channel : block.outputs) outputs.push_back(channel.data());
  }
  void Process() {
    host.effect()->processReplacing(host.effect(), inputs.data(), outputs.data(), kFrames);
  }
  InProcessHost& host;
  AudioBlock block;
  std::vector<float*> inputs, outputs;
};

// Mono 16-bit frames 1, 2, ... 30000, 1, 2, ...: each frame's place in the file shows.
std::vector<std::int16_t> CountingSamples(std::int32_t frames) {
  std::vector<std::int16_t> samples;
  for (std::int32_t k = 0; k < frames; ++k)
    samples.push_back(static_cast<std::int16_t>(1 + k % 30000));
  return samples;
}

// `count` Wave Players of "long.wav", each onto "After" (the host's right output).
std::function<void(PlayThroughParts&)> PlayersOfTheLongFile(std::int32_t count) {
  return [count](PlayThroughParts& p) {
    for (std::int32_t i = 0; i < count; ++i) {
      ModuleRecord& player = p.Add(u"Wave Player", WavePlayerPins(), u"Player");
      p.Store(*player.plugs[4], u"long.wav");
      p.Wire(*player.plugs[2], *p.after.plugs[0]);
    }
  };
}

// A host's pace by the steady clock: each block starts no sooner than `seconds` after the one
// before it (the wait is the host's, not counted as the plug-in's calls).
struct BlockPace {
  void Wait(double seconds) {
    const ThreadCallWatch::Pause pause;
    if (last) std::this_thread::sleep_until(*last + std::chrono::duration<double>(seconds));
    last = std::chrono::steady_clock::now();
  }
  std::optional<std::chrono::steady_clock::time_point> last;
};

// Blocks that come in real time by the host's clock and by ours, as a live host's do: blocks run
// faster would let the plug-in read the files itself.
struct RealTimeBlocks {
  explicit RealTimeBlocks(WatchedHost& h) : host(h), direct(h) {
    clock.sampleRate = kRate;
    clock.flags = vst2::kVstNanosValid;
  }
  void Process() {
    pace.Wait(kFrames / kRate);
    host.setTimeInfo(clock);
    direct.Process();
    clock.samplePos += kFrames;
    clock.nanoSeconds = clock.samplePos / kRate * 1e9;
  }
  WatchedHost& host;
  DirectBlock direct;
  vst2::VstTimeInfo clock{};
  BlockPace pace;
};

// A stereo 16-bit file in the data folder; the player's left output drives "After" (the host's
// right output). The gate's default plays it from the start.
TEST_F(WaveFilesProjectThreadTest, PlayersPlayAFileOfTheDataFolderSampleForSample) {
  std::vector<std::int16_t> samples;
  for (int k = 0; k < 3000; ++k) {
    samples.push_back(static_cast<std::int16_t>(std::lround(20000 * std::sin(k * 0.03))));
    samples.push_back(static_cast<std::int16_t>(-k));
  }
  for (const std::u16string type : {u"Wave Player", u"Audio In"}) {
    const std::string name = type == u"Wave Player" ? "Player" : "AudioIn";
    SCOPED_TRACE(name);
    auto player = [&type](PlayThroughParts& p) {
      std::vector<PinLayout> pins = {
          {u"Gate", kIn, kAudio, 0x1, type == u"Wave Player" ? u"10" : u"1"},
          {u"Pitch Shift", kIn, kAudio, 0x1, u"5"},
          {u"Left Out", kOut, kAudio},
          {u"Right Out", kOut, kAudio},
          {u"File Name", kIn, kText, 0x10, u"Wavefile"}};
      if (type == u"Audio In") pins.push_back({u"Mode", kIn, kEnum, 0, u"1"});
      ModuleRecord& m = p.Add(type, pins, u"Player");
      p.Store(*m.plugs[4], u"tone.wav");
      if (type == u"Audio In") p.Store(*m.plugs[5], u"0");
      p.Wire(*m.plugs[2], *p.after.plugs[0]);
    };
    const std::filesystem::path plugin = Bundle(player, name);
    std::filesystem::create_directories(folder_ / name);
    WriteFileBytes(folder_ / name / "tone.wav", WavFile(1, 2, 44100, 16, Pcm16(samples)));
    InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
    ASSERT_TRUE(host.load(plugin)) << host.error() << ReadText(folder_ / name / "messages.log");
    host.start();
    std::vector<float> right;
    for (int b = 0; b < 8; ++b) {
      AudioBlock block = host.makeBlock(kFrames);
      host.run(block);
      right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
    }
    host.close();
    for (int n = 0; n + 1 < 3000; ++n)
      ASSERT_NEAR(right[n], 0.5 * samples[2 * (n + 1)] / 32768.0, 1e-6) << n;
    for (std::size_t n = 3010; n < right.size(); ++n) ASSERT_EQ(right[n], 0.0f) << n;
  }
}

// A damaged float file: not-a-numbers, infinities and 3e38 among sound samples (1.5 and -2 are
// loud but sound). Played at the file's pitch (the samples straight from the stream) and an octave
// up (through the resampler's buffer), by two players of one structure: every sample the host
// gets is finite and within the players' range (two players at most 10 V each), the sound samples
// play as they are, and the file is named once in messages.log.
TEST_F(WaveFilesProjectThreadTest, AFloatFileOfNonNumbersAndHugeValuesReachesTheHostFinite) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> pattern = {kNan, kInf, -kInf, 3e38f, -3e38f, 0.25f, 1.5f, -2.0f};
  std::vector<float> samples;
  for (int k = 0; k < 2000; ++k)
    for (int c = 0; c < 2; ++c) samples.push_back(pattern[(k + 3 * c) % pattern.size()]);
  // As played: not a number as 0, beyond twice full scale at that limit.
  auto played = [&](std::size_t i) {
    const float x = samples[i];
    return std::isnan(x) ? 0.0f : std::clamp(x, -2.0f, 2.0f);
  };
  for (const char16_t* pitch : {u"5", u"6"}) {
    const std::string name = pitch == std::u16string(u"5") ? "OwnPitch" : "OctaveUp";
    SCOPED_TRACE(name);
    auto players = [pitch](PlayThroughParts& p) {
      for (int i = 0; i < 2; ++i) {
        ModuleRecord& m = p.Add(u"Wave Player", WavePlayerPins(), u"Player");
        p.Store(*m.plugs[1], pitch);
        p.Store(*m.plugs[4], u"damaged.wav");
        p.Wire(*m.plugs[2], *p.after.plugs[0]);
        p.Wire(*m.plugs[3], *p.thru.plugs[0]);
      }
    };
    const std::filesystem::path plugin = Bundle(players, name);
    std::filesystem::create_directories(folder_ / name);
    WriteFileBytes(folder_ / name / "damaged.wav", WavFile(3, 2, 44100, 32, Float32(samples)));
    InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
    ASSERT_TRUE(host.load(plugin)) << host.error();
    host.start();
    std::vector<float> left, right;
    for (int b = 0; b < 6; ++b) {
      AudioBlock block = host.makeBlock(kFrames);
      host.run(block);
      left.insert(left.end(), block.outputs[0].begin(), block.outputs[0].end());
      right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
    }
    host.close();
    for (std::size_t n = 0; n < left.size(); ++n) {
      ASSERT_TRUE(std::isfinite(left[n]) && std::abs(left[n]) <= 2.0f) << n << ": " << left[n];
      ASSERT_TRUE(std::isfinite(right[n]) && std::abs(right[n]) <= 2.0f) << n << ": " << right[n];
    }
    if (name == "OwnPitch") {
      // Output n is frame n + 1 at half scale, from each player.
      for (std::size_t n = 0; n + 1 < 2000; ++n) {
        ASSERT_EQ(right[n], 2 * 0.5f * played(2 * (n + 1))) << n;
        ASSERT_EQ(left[n], 2 * 0.5f * played(2 * (n + 1) + 1)) << n;
      }
    }
    const std::string log = ReadText(folder_ / name / "messages.log");
    const std::string told = "The file damaged.wav holds samples that are not numbers";
    const std::size_t at = log.find(told);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(told, at + 1), std::string::npos) << log;
  }
}

// The host's input, a 441 Hz tone at 0.25 (2.5 V), through "Thru" into the recorder.
TEST_F(WaveFilesProjectThreadTest, ARecordingReadsBackInPythonsWaveModuleAsPlayed) {
  const struct {
    const char* name;
    const char16_t* limit;
    double rendered;
    std::int64_t frames;
  } cases[] = {
      {"Limit", u"0.5", 1.0, 22050},    // the set length is reached
      {"Stopped", u"10", 0.75, 33075},  // the engine stops first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = [&c](PlayThroughParts& p) {
      ModuleRecord& m = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
      p.Store(*m.plugs[2], u"..\\take");
      p.Store(*m.plugs[4], c.limit);
      p.Wire(*p.thru.plugs[1], *m.plugs[0]);
    };
    tools::RenderOptions options;
    options.plugin = Bundle(recorder, c.name);
    options.sampleRate = kRate;
    options.seconds = c.rendered;
    options.inputToneHz = 441.0;
    std::string error;
    const auto rendered = tools::Render(options, error);
    ASSERT_TRUE(rendered) << error;
    const OutsideWav wav = ReadWithPythonWave(folder_ / c.name / "take.wav");
    EXPECT_EQ(wav.fields, (std::vector<std::int64_t>{1, 2, 44100, c.frames}));
    ASSERT_EQ(static_cast<std::int64_t>(wav.samples.size()), c.frames);
    for (std::int64_t n = 0; n < c.frames; ++n) {
      const double x = 0.25f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 441.0 / kRate *
                                                           static_cast<double>(n)));
      ASSERT_EQ(wav.samples[n], std::lround(x * 32768.0)) << n;
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "take.wav"));
  }
}

// A player streams 200 KB of mono samples (all but the first 64 KiB through the worker's ring)
// to the host's right output while a recorder takes the host's input until the engine stops. The
// plug-in's processReplacing, called as a host's audio thread calls it, makes no call to the
// allocator, to open, read or write a file or to lock a mutex; other threads read what the player
// played and wrote what the recorder took. The host waits for the worker so that every sample
// arrives; a worker that falls behind is the next test's.
TEST_F(WaveFilesProjectThreadTest, TheAudioThreadLeavesFilesLocksAndTheHeapToTheWorker) {
  if (!ThreadCallWatch::Available())
    GTEST_SKIP() << "the sanitizer keeps its own definitions of the C library's entries";
  constexpr std::int32_t kFileFrames = 100000, kBlocks = 200;
  const std::vector<std::int16_t> samples = CountingSamples(kFileFrames);
  auto project = [](PlayThroughParts& p) {
    ModuleRecord& player = p.Add(u"Wave Player", WavePlayerPins(), u"Player");
    p.Store(*player.plugs[4], u"long.wav");
    p.Wire(*player.plugs[2], *p.after.plugs[0]);
    ModuleRecord& recorder = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
    p.Store(*recorder.plugs[2], u"take");
    p.Store(*recorder.plugs[4], u"0");  // until the engine stops
    p.Wire(*p.thru.plugs[1], *recorder.plugs[0]);
  };
  WatchedHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(WithLongFile(project, "Watched", samples))) << host.error();
  host.start();
  DirectBlock direct(host);
  AudioBlock& block = direct.block;
  std::vector<float> right;
  ThreadCalls counted;
  std::int64_t othersRead = 0, othersWritten = 0;
  {
    const ThreadCallWatch watch;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::int64_t handedOver = 0;  // bytes the worker read and has handed to the player
    for (std::int32_t b = 0; b < kBlocks; ++b) {
      // A host that waits for the worker before each block, never for a guessed time: the bytes
      // this block may take (up to one refill of the player's buffer past its end) beyond the
      // 64 KiB read at load have been read by another thread.
      const std::int64_t needed =
          std::min<std::int64_t>(2 * kFileFrames, 2 * ((b + 1) * kFrames + 4096)) - 65536;
      while (watch.OthersReadBytes() < needed && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
      ASSERT_GE(watch.OthersReadBytes(), needed) << "the worker did not read ahead by block " << b;
      // Bytes read are the player's once the worker has handed them over: it takes a lock again
      // only after that.
      if (const std::int64_t read = watch.OthersReadBytes(); read > handedOver) {
        const std::int64_t locks = watch.WorkerLocks();
        while (watch.WorkerLocks() == locks && std::chrono::steady_clock::now() < deadline)
          std::this_thread::yield();
        ASSERT_GT(watch.WorkerLocks(), locks) << "the worker's read for block " << b << " hung";
        handedOver = read;
      }
      for (std::int32_t i = 0; i < kFrames; ++i)
        block.inputs[0][i] = 0.25f * static_cast<float>(std::sin(0.01 * (b * kFrames + i)));
      {
        const ThreadCallWatch::Counting counting;
        direct.Process();
      }
      right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
    }
    // The recorder's worker writes at its own pace, which a loaded machine may put after the
    // last block: the host waits for it as for the reads.
    while (watch.OthersWrittenBytes() == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    counted = watch.Counted();
    othersRead = watch.OthersReadBytes();
    othersWritten = watch.OthersWrittenBytes();
  }
  host.close();
  EXPECT_EQ(counted.allocations, 0);
  EXPECT_EQ(counted.opens, 0);
  EXPECT_EQ(counted.reads, 0);
  EXPECT_EQ(counted.writes, 0);
  EXPECT_EQ(counted.locks, 0);
  EXPECT_GE(othersRead, 2 * kFileFrames - 65536) << "the worker read what the player played";
  EXPECT_GT(othersWritten, 0) << "the worker wrote what the recorder took";
  for (std::int32_t n = 0; n + 1 < kFileFrames; ++n)
    ASSERT_NEAR(right[n], 0.5 * samples[n + 1] / 32768.0, 1e-6) << n;
  EXPECT_EQ(std::filesystem::file_size(folder_ / "Watched" / "take.wav"),
            44u + 2u * kBlocks * kFrames);
}

// 32 players of one 30-second file, played on at once after the disk has fallen behind (every file
// read of another thread held from then on): each player runs through what its ring holds and
// then plays silence, and one of them tells the user, through queues made before the audio
// started. The host's audio thread meanwhile makes no call to the allocator, to open, read or write
// a file or to lock a mutex. Once the disk has caught up, the message is in messages.log, once.
TEST_F(WaveFilesProjectThreadTest, ThirtyTwoPlayersShortOfTheirFileLeaveTheHeapLocksAndFilesAlone) {
  if (!ThreadCallWatch::Available())
    GTEST_SKIP() << "the sanitizer keeps its own definitions of the C library's entries";
  // Past what a player holds when the disk stops (64 KiB read at load and a ring of 256 KiB:
  // 163840 frames) by a second.
  constexpr std::int32_t kPlayers = 32, kFileFrames = 30 * 44100, kBlocks = 420;
  const std::vector<std::int16_t> samples = CountingSamples(kFileFrames);
  WatchedHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(WithLongFile(PlayersOfTheLongFile(kPlayers), "Short", samples)))
      << host.error();
  host.start();
  RealTimeBlocks blocks(host);  // else nothing would be short
  AudioBlock& block = blocks.direct.block;
  blocks.Process();
  ASSERT_NE(block.outputs[1][10], 0.0f) << "the players play";
  ThreadCalls counted;
  {
    const ThreadCallWatch watch;
    {
      const ThreadCallWatch::StalledDisk stalled;
      for (std::int32_t b = 0; b < kBlocks; ++b) {
        const ThreadCallWatch::Counting counting;
        blocks.Process();
      }
    }
    counted = watch.Counted();
  }
  EXPECT_EQ(counted.allocations, 0);
  EXPECT_EQ(counted.opens, 0);
  EXPECT_EQ(counted.reads, 0);
  EXPECT_EQ(counted.writes, 0);
  EXPECT_EQ(counted.locks, 0);
  for (std::int32_t n = 0; n < kFrames; ++n)
    ASSERT_EQ(block.outputs[1][n], 0.0f) << "every player is short by the last block";
  const std::string shortfall = "The disk did not keep up with long.wav";
  const std::filesystem::path log = folder_ / "Short" / "messages.log";
  ASSERT_TRUE(
      platform::WaitUntil([&] { return ReadText(log).find(shortfall) != std::string::npos; }, 2000,
                          std::chrono::milliseconds(5)))
      << ReadText(log);
  host.close();
  const std::string logged = ReadText(log);
  EXPECT_EQ(logged.find(shortfall), logged.rfind(shortfall)) << logged;
}

// 32 players of one 4-second file in real time by the host's clock, the worker keeping their rings
// filled: past their start (which asks the worker for the file's start), through the 64 KiB read
// at load and on into the ring, the host's audio thread makes no system call (no futex to wake
// the worker), nor any other call it must not make. The worker has filled every ring before the
// blocks are counted: 32 times the ring's 256 KiB past the head when the file loads, and again when
// the players start (from the start again). A ring lasts 128 blocks before less than half of it
// is left: the count does not depend on the worker's pace.
TEST_F(WaveFilesProjectThreadTest, ThirtyTwoPlayersInRealTimeLeaveTheWorkerToItsRounds) {
  if (!ThreadCallWatch::Available())
    GTEST_SKIP() << "the sanitizer keeps its own definitions of the C library's entries";
  constexpr std::int32_t kPlayers = 32, kFileFrames = 4 * 44100, kBlocks = 100;
  constexpr std::int64_t kRingFill = 262144 - 65536;
  const std::vector<std::int16_t> samples = CountingSamples(kFileFrames);
  WatchedHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(WithLongFile(PlayersOfTheLongFile(kPlayers), "RealTime", samples)))
      << host.error();
  RealTimeBlocks blocks(host);
  AudioBlock& block = blocks.direct.block;
  std::vector<float> right;
  ThreadCalls counted;
  {
    const ThreadCallWatch watch;
    auto ringsFilled = [&](std::int64_t times) {
      return platform::WaitUntil(
          [&] { return watch.OthersReadBytes() >= times * kPlayers * kRingFill; }, 5000,
          std::chrono::milliseconds(1));
    };
    host.start();
    ASSERT_TRUE(ringsFilled(1)) << watch.OthersReadBytes();
    blocks.Process();
    ASSERT_TRUE(ringsFilled(2)) << watch.OthersReadBytes();
    right.assign(block.outputs[1].begin(), block.outputs[1].end());
    for (std::int32_t b = 1; b < kBlocks; ++b) {
      {
        const ThreadCallWatch::Counting counting;
        blocks.Process();
      }
      right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
    }
    counted = watch.Counted();
  }
  host.close();
  EXPECT_EQ(counted.systemCalls, 0);
  EXPECT_EQ(counted.allocations, 0);
  EXPECT_EQ(counted.opens + counted.reads + counted.writes, 0);
  EXPECT_EQ(counted.locks, 0);
  for (std::int32_t n = 0; n < kBlocks * kFrames; ++n)
    ASSERT_NEAR(right[n], kPlayers * 0.5 * samples[n + 1] / 32768.0, 1e-4) << n;
}

// A host that gives its own clock in the time info (the system time of each block) and may say
// nothing of rendering offline, or say it renders in real time.
class ClockedHost : public InProcessHost {
 public:
  // Blocks `speed` times faster than real time by the host's clock and, at most, by ours; or, with
  // `clockOfSamples`, real time by the host's clock (its sample position) and as fast as they go.
  ClockedHost(std::intptr_t processLevel, double speed, bool clockOfSamples = false)
      : InProcessHost({.sampleRate = kRate, .blockSize = kFrames, .processLevel = processLevel}),
        speed_(clockOfSamples ? 1.0 : speed),
        paced_(!clockOfSamples) {}
  void RunTimed(AudioBlock& block) {
    if (paced_) pace_.Wait(block.frames / kRate / speed_);
    vst2::VstTimeInfo info{};
    info.sampleRate = kRate;
    info.samplePos = static_cast<double>(played_);
    info.nanoSeconds = static_cast<double>(played_) / kRate / speed_ * 1e9;
    info.flags = vst2::kVstNanosValid;
    setTimeInfo(info);
    run(block);
    played_ += block.frames;
  }

 private:
  double speed_;
  bool paced_;
  BlockPace pace_;
  std::int64_t played_ = 0;
};

// Four players stream a 4-second stereo file (all but its first 64 KiB through the worker's ring)
// and a recorder takes the host's input as stereo float (its ring full after 1.5 s), while the
// worker reads nothing and, once the plug-in has started, waits in a read: it never brings a
// byte and never takes the recorder's. By the host's clock (and at most so fast by ours): 100
// times faster than real time, saying nothing of offline or saying real time: the plug-in sees its
// blocks far ahead of the clock, so nothing is lost (the audio thread reads and writes the files
// itself); the players' first refill past what was read at load comes after the blocks are far
// enough ahead (0.3 s in), so this holds whatever the machine's speed. At 1.5 times real time and
// at real time (the host's clock then its sample position) the host has deadlines: the players go
// silent, and the advice fits. Without the call watch (the sanitizer builds) the worker is not
// stalled, and only what is never lost is checked.
TEST_F(WaveFilesProjectThreadTest, AHostFasterThanRealTimeThatSaysNothingLosesNoFrame) {
  constexpr std::int32_t kFileFrames = 4 * 44100, kPlayers = 4, kBlocks = kFileFrames / kFrames + 2;
  constexpr std::int64_t kRecorded = 3 * 44100;
  auto sample = [](std::int32_t k, std::int32_t c) {
    return static_cast<std::int16_t>((k * 7 + c * 5000) % 58000 - 29000);
  };
  std::vector<std::int16_t> samples;
  for (std::int32_t k = 0; k < kFileFrames; ++k)
    for (std::int32_t c = 0; c < 2; ++c) samples.push_back(sample(k, c));
  auto tone = [](std::int64_t n) { return 0.25f * static_cast<float>(std::sin(0.01 * n)); };
  const struct {
    const char* name;
    std::intptr_t level;
    double speed;
    const char* advice;  // null: nothing is lost
  } cases[] = {
      {"Fast", 0, 100.0, nullptr},
      {"FastSaysRealTime", 2, 100.0, nullptr},
      {"SomewhatFast", 2, 1.5, "The host renders faster than real time"},
      {"RealTime", 2, 1.0, "Try a larger host buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.advice && !ThreadCallWatch::Available()) continue;  // the worker may keep up
    auto project = [](PlayThroughParts& p) {
      for (std::int32_t i = 0; i < kPlayers; ++i) {
        ModuleRecord& m = p.Add(u"Wave Player", WavePlayerPins(), u"Player");
        p.Store(*m.plugs[4], u"long.wav");
        p.Wire(*m.plugs[2], *p.after.plugs[0]);
      }
      ModuleRecord& recorder = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
      p.Store(*recorder.plugs[2], u"take");
      p.Store(*recorder.plugs[3], u"1");  // 32-bit float
      p.Store(*recorder.plugs[4], u"3");
      p.Wire(p.audioIn, *recorder.plugs[0]);
      p.Wire(p.audioIn, *recorder.plugs[1]);
    };
    const std::filesystem::path plugin = Bundle(project, c.name);
    std::filesystem::create_directories(folder_ / c.name);
    WriteFileBytes(folder_ / c.name / "long.wav", WavFile(1, 2, 44100, 16, Pcm16(samples)));
    ClockedHost host(c.level, c.speed);
    ASSERT_TRUE(host.load(plugin)) << host.error();
    std::vector<float> right;
    {
      std::optional<ThreadCallWatch::WorkerReadStall> stall;
      if (ThreadCallWatch::Available()) stall.emplace();
      // The worker's first read once the plug-in has started waits, away from the recorder's ring
      // too: a worker woken at once by the start may read before a hold made after it.
      if (stall) stall->Hold();
      host.start();
      if (stall) {
        ASSERT_TRUE(platform::WaitUntil([&] { return stall->Holding(); }, 2000,
                                        std::chrono::milliseconds(5)));
      }
      for (std::int32_t b = 0; b < kBlocks; ++b) {
        AudioBlock block = host.makeBlock(kFrames);
        for (std::int32_t i = 0; i < kFrames; ++i) block.inputs[0][i] = tone(b * kFrames + i);
        host.RunTimed(block);
        right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
      }
    }
    host.close();
    const std::string log = ReadText(folder_ / c.name / "messages.log");
    if (c.advice) {
      // Past the 64 KiB read at load, before the blocks come far enough ahead (at 1.5 times real
      // time, 0.75 s in).
      EXPECT_EQ(right[25000], 0.0f) << "played what the worker never brought";
      EXPECT_NE(log.find("did not keep up with long.wav"), std::string::npos) << log;
      EXPECT_NE(log.find(c.advice), std::string::npos) << log;
      continue;
    }
    for (std::int32_t n = 0; n + 1 < kFileFrames; ++n)
      ASSERT_NEAR(right[n], kPlayers * 0.5 * sample(n + 1, 0) / 32768.0, 1e-6) << n;
    EXPECT_EQ(log.find("did not keep up"), std::string::npos) << log;
    EXPECT_EQ(log.find("frames of silence"), std::string::npos) << log;
    // The take: a 44-byte header, then the input's frames as floats, left and right alike.
    const std::string take = ReadText(folder_ / c.name / "take.wav");
    ASSERT_EQ(take.size(), 44u + 8u * kRecorded);
    for (std::int64_t n = 0; n < kRecorded; ++n) {
      float frame[2];
      std::memcpy(frame, take.data() + 44 + 8 * n, sizeof frame);
      ASSERT_EQ(frame[0], tone(n)) << n;
      ASSERT_EQ(frame[1], tone(n)) << n;
    }
  }
}

// A host that renders as fast as it can, says it renders in real time and fills its time info's
// system time from its sample position, so that by its own clock every block comes in real time:
// a "Wave Player" of a 30-second stereo file at its own pitch plays every frame of a 4-second
// render while the worker brings nothing past the 64 KiB read at load, as the plug-in's own clock
// shows the blocks far ahead. That holds once the blocks are 0.25 s ahead by the steady clock
// before the player's first refill past those 64 KiB (block 28 on): a run on a machine too busy
// to get there counts for nothing and is made again. Without the call watch the worker is not
// stalled, and every run counts.
TEST_F(WaveFilesProjectThreadTest, AHostWhoseClockIsItsSamplePositionLosesNoFrameWhenFast) {
  constexpr std::int32_t kFileFrames = 30 * 44100, kBlocks = 4 * 44100 / kFrames + 1;
  constexpr std::int32_t kFirstRefillPastHead = (65536 / 4 - 2040) / kFrames;
  auto sample = [](std::int32_t k) { return static_cast<std::int16_t>(k * 7 % 58000 - 29000); };
  std::vector<std::int16_t> samples;
  for (std::int32_t k = 0; k < kFileFrames; ++k) samples.insert(samples.end(), 2, sample(k));
  bool counted = false;
  for (std::int32_t attempt = 0; attempt < 5 && !counted; ++attempt) {
    SCOPED_TRACE(attempt);
    const std::string name = "SampleClock" + std::to_string(attempt);
    const std::filesystem::path plugin = Bundle(PlayersOfTheLongFile(1), name);
    std::filesystem::create_directories(folder_ / name);
    WriteFileBytes(folder_ / name / "long.wav", WavFile(1, 2, 44100, 16, Pcm16(samples)));
    ClockedHost host(2, 1.0, true);
    ASSERT_TRUE(host.load(plugin)) << host.error();
    std::vector<float> right;
    counted = !ThreadCallWatch::Available();
    {
      std::optional<ThreadCallWatch::WorkerReadStall> stall;
      if (!counted) stall.emplace();
      if (stall) stall->Hold();  // before the start, which may wake the worker at once
      host.start();
      if (stall) {
        ASSERT_TRUE(platform::WaitUntil([&] { return stall->Holding(); }, 2000,
                                        std::chrono::milliseconds(5)));
      }
      // The plug-in reads the clock at a block's start: after it by ours, before the block ends.
      const auto start = std::chrono::steady_clock::now();
      bool ahead = true;
      for (std::int32_t b = 0; b < kBlocks; ++b) {
        AudioBlock block = host.makeBlock(kFrames);
        host.RunTimed(block);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (b >= kFirstRefillPastHead && elapsed > b * kFrames / kRate - 0.26) ahead = false;
        right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
      }
      counted = counted || ahead;
    }
    host.close();
    if (!counted) continue;
    for (std::int32_t n = 0; n + 1 < kBlocks * kFrames; ++n)
      ASSERT_NEAR(right[n], 0.5 * sample(n + 1) / 32768.0, 1e-6) << n;
    const std::string log = ReadText(folder_ / name / "messages.log");
    EXPECT_EQ(log.find("did not keep up"), std::string::npos) << log;
  }
  EXPECT_TRUE(counted) << "the machine never rendered 4 times faster than real time";
}

// Starts `host` and, with `stall` there, holds the worker in its first read after the start: from
// then on it brings nothing. The hold comes first, as the start may wake the worker at once. False
// when it was not held in time.
bool StartHoldingTheWorker(InProcessHost& host,
                           std::optional<ThreadCallWatch::WorkerReadStall>& stall) {
  if (stall) stall->Hold();
  host.start();
  if (!stall) return true;
  return platform::WaitUntil([&] { return stall->Holding(); }, 2000, std::chrono::milliseconds(5));
}

// A host at process level 2 ("realtime") that renders as fast as it can, its time info's system
// time its sample position or no time info at all: of a 1-second float stereo file at its own pitch
// (onto the host's right output) and a 16-bit stereo one two octaves up (every fourth frame, onto
// the left), every frame plays, three renders alike, while the worker brings nothing past the
// 64 KiB of each read at load (0.19 s of the float file's sound, 0.09 s of the other's). The
// blocks cannot show themselves 0.25 s ahead of real time before that runs out; until then their
// pace is not known, and the plug-in reads the files itself. A run counts only when every block
// came early enough for that (within 0.09 s of the first, or 0.26 s ahead of real time by our
// clock); one on a machine too busy for it is made again. Without the call watch (the sanitizer
// builds) the worker is not stalled.
TEST_F(WaveFilesProjectThreadTest, AFastHostSayingRealTimeLosesNoFrameOfAnyFormatOrPitch) {
  constexpr std::int32_t kFileFrames = 44100, kBlocks = kFileFrames / kFrames + 3, kRenders = 3;
  // Smooth, for the step two octaves up is a little short of 4 frames (the pitch 0.7 in single
  // precision): the samples played lie that little between frames.
  auto sample = [](std::int32_t k, std::int32_t c) {
    return static_cast<std::int16_t>(std::lround(12000 + 16000 * std::sin(k * 0.002 + c)));
  };
  std::vector<std::int16_t> pcm;
  std::vector<float> floats;
  for (std::int32_t k = 0; k < kFileFrames; ++k)
    for (std::int32_t c = 0; c < 2; ++c) {
      pcm.push_back(sample(k, c));
      floats.push_back(sample(k, c) / 32768.0f);
    }
  auto players = [](PlayThroughParts& p) {
    ModuleRecord& own = p.Add(u"Wave Player", WavePlayerPins(), u"OwnPitch");
    p.Store(*own.plugs[4], u"float.wav");
    p.Wire(*own.plugs[2], *p.after.plugs[0]);
    ModuleRecord& up = p.Add(u"Wave Player", WavePlayerPins(), u"TwoOctavesUp");
    p.Store(*up.plugs[1], u"7");
    p.Store(*up.plugs[4], u"pcm16.wav");
    p.Wire(*up.plugs[2], *p.thru.plugs[0]);
  };
  for (const bool timeInfo : {true, false}) {
    const std::string name = timeInfo ? "SampleClock" : "NoTimeInfo";
    SCOPED_TRACE(name);
    const std::filesystem::path plugin = Bundle(players, name);
    std::filesystem::create_directories(folder_ / name);
    WriteFileBytes(folder_ / name / "float.wav", WavFile(3, 2, 44100, 32, Float32(floats)));
    WriteFileBytes(folder_ / name / "pcm16.wav", WavFile(1, 2, 44100, 16, Pcm16(pcm)));
    std::vector<std::vector<float>> renders;  // left, then right
    for (std::int32_t attempt = 0; attempt < 5 * kRenders && renders.size() < 2 * kRenders;
         ++attempt) {
      ClockedHost host(2, 1.0, true);
      ASSERT_TRUE(host.load(plugin)) << host.error();
      std::vector<float> left, right;
      bool early = true;
      {
        std::optional<ThreadCallWatch::WorkerReadStall> stall;
        if (ThreadCallWatch::Available()) stall.emplace();
        ASSERT_TRUE(StartHoldingTheWorker(host, stall));
        // The plug-in reads our clock at a block's start: after `start`, before the block ends.
        const auto start = std::chrono::steady_clock::now();
        for (std::int32_t b = 0; b < kBlocks; ++b) {
          AudioBlock block = host.makeBlock(kFrames);
          if (timeInfo)
            host.RunTimed(block);
          else
            host.run(block);
          const double elapsed =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          if (elapsed >= 0.09 && b * kFrames / kRate - elapsed < 0.26) early = false;
          left.insert(left.end(), block.outputs[0].begin(), block.outputs[0].end());
          right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
        }
      }
      host.close();
      if (!early) continue;
      renders.push_back(std::move(left));
      renders.push_back(std::move(right));
    }
    ASSERT_EQ(renders.size(), 2u * kRenders)
        << "the machine never rendered far enough ahead of real time";
    for (std::int32_t n = 0; n + 1 < kFileFrames; ++n)
      ASSERT_NEAR(renders[1][n], 0.5 * sample(n + 1, 0) / 32768.0, 1e-6) << n;
    for (std::int32_t n = 0; 4 * (n + 1) < kFileFrames; ++n)
      ASSERT_NEAR(renders[0][n], 0.5 * sample(4 * (n + 1), 0) / 32768.0, 1e-4) << n;
    for (std::size_t r = 2; r < renders.size(); ++r) EXPECT_EQ(renders[r], renders[r % 2]) << r;
    const std::string log = ReadText(folder_ / name / "messages.log");
    EXPECT_EQ(log.find("did not keep up"), std::string::npos) << log;
  }
}

// A structure's largest polyphony, 128 voices and 32 in reserve, each voice a "Wave Player" that a
// "Midi to CV" gates: the 160 clones each load the file, and a burst of 128 note-ons in one block
// starts 128 of them together, all streaming through the worker past what was read at the start
// (80 KB a voice, 64 KiB of it read when the name was set). The host hears 128 times the file.
// A host far faster than real time: it plays on at once, except that half-way through the 64 KiB
// (well before any voice reaches the rest, well after its refills asked for it) it waits, up to a
// deadline, until the worker thread has read the rest of the file for each of the 128 voices.
TEST_F(WaveFilesProjectThreadTest, OneHundredAndSixtyVoicesOfAPlayerStreamTogether) {
  constexpr std::int32_t kFileFrames = 40000, kBlocks = 90, kNotes = 128;
  constexpr std::int64_t kHeadBytes = 65536, kRestBytes = 2 * kFileFrames - kHeadBytes;
  constexpr std::int32_t kWaitBlock = kHeadBytes / 2 / 2 / kFrames;
  std::vector<std::int16_t> samples;
  for (std::int32_t k = 0; k < kFileFrames; ++k)
    samples.push_back(static_cast<std::int16_t>(1 + k % 1000));
  auto project = [](PlayThroughParts& p) {
    ModuleRecord& notes = p.Add(u"Midi to CV", MidiToCvPins(), u"Notes");
    ModuleRecord& player = p.Add(u"Wave Player", WavePlayerPins(), u"Player");
    p.Store(*player.plugs[4], u"voice.wav");
    p.Wire(p.midiIn, *notes.plugs[0]);
    p.Wire(*notes.plugs[3], *player.plugs[0]);
    p.Wire(*player.plugs[2], *p.after.plugs[0]);
    p.top.patchManager = &VoiceSettings(p.r.Model(), p.top.record, 128, 32);
  };
  const std::filesystem::path plugin = Bundle(project, "Voices160");
  std::filesystem::create_directories(folder_ / "Voices160");
  WriteFileBytes(folder_ / "Voices160" / "voice.wav", WavFile(1, 1, 44100, 16, Pcm16(samples)));
  InProcessHost host({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(host.load(plugin)) << host.error()
                                 << ReadText(folder_ / "Voices160" / "messages.log");
  host.start();
  std::vector<MidiEvent> burst;
  for (std::int32_t key = 0; key < kNotes; ++key)
    burst.push_back({0, {0x90, static_cast<std::uint8_t>(key), 100}});
  const std::int64_t readBefore = ThreadsNamedIo(platform::PollingWorker::kThreadName).read;
  auto workerRead = [&] {
    return ThreadsNamedIo(platform::PollingWorker::kThreadName).read - readBefore;
  };
  std::vector<float> right;
  for (std::int32_t b = 0; b < kBlocks; ++b) {
    if (b == kWaitBlock) {
      ASSERT_TRUE(platform::WaitUntil([&] { return workerRead() >= kNotes * kRestBytes; }, 6000,
                                      std::chrono::milliseconds(5)))
          << "the worker read " << workerRead() << " bytes of the voices' files by block " << b;
    }
    AudioBlock block = host.makeBlock(kFrames);
    host.run(block, b == 0 ? burst : std::vector<MidiEvent>{});
    right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
  }
  host.close();
  const auto start = static_cast<std::size_t>(
      std::find_if(right.begin(), right.end(), [](float v) { return v != 0.0f; }) - right.begin());
  ASSERT_LT(start, static_cast<std::size_t>(kFrames)) << "the burst starts the voices at once";
  ASSERT_GE(right.size(), start + kFileFrames);
  for (std::int32_t n = 0; n + 1 < kFileFrames; ++n)
    ASSERT_NEAR(right[start + n], kNotes * 0.5 * samples[n + 1] / 32768.0, 1e-4) << n;
  for (std::size_t n = start + kFileFrames + 16; n < right.size(); ++n)
    ASSERT_EQ(right[n], 0.0f) << n;
}

}  // namespace
}  // namespace quillon::test::wave_projects
