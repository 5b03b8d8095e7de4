// A host that dies while its recorders write: a child process plays a project with a
// "Wave Recorder" and a "MIDI Recorder" through quillon.so until both takes have reached the
// disk, then ends without closing anything, as a crash would. The next run of the same plug-in
// finds the hidden takes, keeps each as "take (recovered)" with the frames and whole events the
// disk got, and says so; a link planted under a take's temporary name and a file of another name
// stay untouched, and the file the link points to keeps its bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/LittleEndian.h"
#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TextFiles.h"

namespace quillon::test::recorder_crash {
namespace {

constexpr std::int32_t kFrames = 512;
constexpr std::int32_t kBlocks = 40;
// What each take must have on disk before the child ends: past stdio's buffer, which a crash loses.
constexpr std::int64_t kWaveOnDisk = 32768, kMidiOnDisk = 4096;

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The recorded input: a ramp that 16 bits hold exactly (frame n reads as 128 x the step).
float Input(std::int64_t n) { return static_cast<float>(n % 200 - 100) / 256.0f; }

// The size of the one hidden take "." + name + ".XXXXXX" in `folder`, or -1.
std::int64_t HiddenTakeSize(const std::filesystem::path& folder, const std::string& name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string file = entry.path().filename().string();
    if (file.size() == name.size() + 8 && file.starts_with("." + name + ".") &&
        entry.is_regular_file(error) && !entry.is_symlink(error))
      return static_cast<std::int64_t>(entry.file_size(error));
  }
  return -1;
}

// The child: plays until both takes are on disk (bounded), then ends as a crash does.
[[noreturn]] void RecordThenDie(const std::filesystem::path& plugin,
                                const std::filesystem::path& data) {
  InProcessHost host({.sampleRate = 44100.0, .blockSize = kFrames});
  if (!host.load(plugin)) std::_Exit(2);
  host.start();
  for (std::int32_t b = 0; b < kBlocks; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    for (std::int32_t i = 0; i < kFrames; ++i) block.inputs[0][i] = Input(b * kFrames + i);
    std::vector<MidiEvent> midi;
    for (std::int32_t i = 0; i < 100 && b < 20; ++i)
      midi.push_back({i * 5, {static_cast<std::uint8_t>(i % 2 ? 0x80 : 0x90), 60, 100}});
    host.run(block, midi);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (HiddenTakeSize(data, "take.wav") < kWaveOnDisk ||
         HiddenTakeSize(data, "take.mid") < kMidiOnDisk) {
    if (std::chrono::steady_clock::now() > deadline) std::_Exit(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::_Exit(0);
}

class RecorderCrashTest : public PlayThroughTest {};

TEST_F(RecorderCrashTest, TheNextRunKeepsTheTakesACrashCutShortAndTouchesNothingElse) {
  const std::filesystem::path plugin = Bundle(
      [](PlayThroughParts& p) {
        ModuleRecord& wave = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
        p.Store(*wave.plugs[2], u"take");
        p.Store(*wave.plugs[4], u"0");
        p.Wire(p.audioIn, *wave.plugs[0]);
        ModuleRecord& midi = p.Add(u"MIDI Recorder", MidiRecorderPins(), u"Recorder");
        p.Store(*midi.plugs[0], u"take.mid");
        p.Wire(p.midiIn, *midi.plugs[1]);
      },
      "Crash");
  const std::filesystem::path data = folder_ / "Crash";
  std::filesystem::create_directories(data);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) RecordThenDie(plugin, data);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      FAIL() << "the recording child did not end";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::int64_t waveLeft = HiddenTakeSize(data, "take.wav");
  ASSERT_GE(waveLeft, kWaveOnDisk);
  EXPECT_FALSE(std::filesystem::exists(data / "take.wav")) << "a take appears only when finished";

  // Not ours: a link under a take's temporary name, pointing outside; another name.
  WriteFileBytes(folder_ / "outside.wav", {1, 2, 3});
  std::filesystem::create_symlink(folder_ / "outside.wav", data / ".take.wav.Zz9Zz9");
  WriteFileBytes(data / ".take.wav.abc", {4, 5});

  InProcessHost host({.sampleRate = 44100.0, .blockSize = kFrames});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  for (std::int32_t b = 0; b < 4; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    host.run(block, {});
  }
  host.close();

  // The wave take: its header counts the whole frames the disk got, each as recorded.
  const std::vector<std::uint8_t> wave = ReadBytes(data / "take (recovered).wav");
  ASSERT_GE(wave.size(), 44u);
  const auto u32 = [](const std::uint8_t* p) {
    return platform::LoadLittleEndian<std::uint32_t>(p);
  };
  const std::uint32_t dataBytes = u32(wave.data() + 40);
  EXPECT_EQ(dataBytes, (static_cast<std::uint64_t>(waveLeft) - 44) / 2 * 2);
  EXPECT_EQ(wave.size(), 44u + dataBytes);
  EXPECT_EQ(u32(wave.data() + 4), 36u + dataBytes);
  EXPECT_EQ(platform::LoadLittleEndian<std::uint16_t>(wave.data() + 22), 1) << "mono";
  EXPECT_EQ(u32(wave.data() + 24), 44100u);
  for (std::uint32_t n = 0; n < dataBytes / 2; ++n) {
    const auto sample = static_cast<std::int16_t>(
        platform::LoadLittleEndian<std::uint16_t>(wave.data() + 44 + 2 * n));
    ASSERT_EQ(sample, (static_cast<std::int64_t>(n) % 200 - 100) * 128) << n;
  }
  // The MIDI take: whole events only, an end of track, the length in its header.
  const std::vector<std::uint8_t> mid = ReadBytes(data / "take (recovered).mid");
  ASSERT_GE(mid.size(), 26u);
  EXPECT_EQ(std::string(mid.begin(), mid.begin() + 4), "MThd");
  const std::uint32_t track = std::uint32_t{mid[18]} << 24 | std::uint32_t{mid[19]} << 16 |
                              std::uint32_t{mid[20]} << 8 | mid[21];
  EXPECT_EQ(track, mid.size() - 22);
  EXPECT_EQ(std::vector<std::uint8_t>(mid.end() - 4, mid.end()),
            (std::vector<std::uint8_t>{0x00, 0xFF, 0x2F, 0x00}));
  std::size_t at = 22, notes = 0;
  while (at + 4 < mid.size()) {
    while (mid[at] & 0x80) ++at;  // the delta
    ++at;
    ASSERT_TRUE(mid[at] == 0x90 || mid[at] == 0x80) << at;
    EXPECT_EQ(mid[at + 1], 60);
    at += 3;
    ++notes;
  }
  EXPECT_GE(notes, 4096u / 8);

  // This run's takes are finished; nothing hidden of ours is left; what is not ours is as it was.
  EXPECT_TRUE(std::filesystem::exists(data / "take.wav"));
  EXPECT_TRUE(std::filesystem::exists(data / "take.mid"));
  EXPECT_EQ(HiddenTakeSize(data, "take.wav"), -1);
  EXPECT_EQ(HiddenTakeSize(data, "take.mid"), -1);
  EXPECT_TRUE(std::filesystem::is_symlink(data / ".take.wav.Zz9Zz9"));
  EXPECT_EQ(ReadBytes(folder_ / "outside.wav"), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(ReadBytes(data / ".take.wav.abc"), (std::vector<std::uint8_t>{4, 5}));
  const std::string log = ReadText(data / "messages.log");
  EXPECT_NE(log.find("A take cut short by a crash was kept as take (recovered).wav"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("A take cut short by a crash was kept as take (recovered).mid"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace quillon::test::recorder_crash
