// A host that dies while its recorders write: a child process plays a project with a
// "Wave Recorder" and a "MIDI Recorder" through quillon.so until both takes have reached the
// disk, then ends without closing anything, as a crash would. The next run of the same plug-in
// finds the hidden takes, keeps each as "take (recovered)" with the frames and whole events the
// disk got, and says so; a link planted under a take's temporary name and a file of another name
// stay untouched, and the file the link points to keeps its bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/LittleEndian.h"
#include "platform/files/MessageLog.h"
#include "platform/threads/Locks.h"
#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/TakeHostProcess.h"
#include "tests/plugin/support/TakePlaying.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/OutsideMidiReader.h"
#include "tests/support/RefusedSystemCall.h"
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

// The size of the one hidden take "." + name + ".quillon-partial-XXXXXX" in `folder`, or -1.
std::int64_t HiddenTakeSize(const std::filesystem::path& folder, const std::string& name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const std::string file = entry.path().filename().string();
    if (file.size() == name.size() + 24 && file.starts_with("." + name + ".quillon-partial-") &&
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
    for (std::int32_t i = 0; i < kFrames; ++i) block.inputs[0][i] = TakeInput(b * kFrames + i);
    std::vector<MidiEvent> midi;
    for (std::int32_t i = 0; i < 100 && b < 20; ++i)
      midi.push_back({i * 5, {static_cast<std::uint8_t>(i % 2 ? 0x80 : 0x90), 60, 100}});
    host.run(block, midi);
  }
  const bool written = platform::WaitUntil(
      [&] {
        return HiddenTakeSize(data, "take.wav") >= kWaveOnDisk &&
               HiddenTakeSize(data, "take.mid") >= kMidiOnDisk;
      },
      2000, std::chrono::milliseconds(5));
  std::_Exit(written ? 0 : 3);
}

// A start of the plug-in that only plays a few silent blocks: what a user's next session does
// first.
void StartAndClose(const std::filesystem::path& plugin) {
  InProcessHost host({.sampleRate = 44100.0, .blockSize = kFrames});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  for (std::int32_t b = 0; b < 4; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    host.run(block, {});
  }
  host.close();
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A complete file as a user keeps one: a WAV of a few 16-bit frames, or a MIDI file of one note.
std::vector<std::uint8_t> UsersWave() {
  std::vector<std::uint8_t> file = Bytes("RIFF");
  for (std::uint8_t b : {44, 0, 0, 0}) file.push_back(b);  // 36 + 8 data bytes
  const std::string rest = "WAVEfmt ";
  file.insert(file.end(), rest.begin(), rest.end());
  for (std::uint8_t b : {16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0})
    file.push_back(b);
  const std::string data = "data";
  file.insert(file.end(), data.begin(), data.end());
  for (std::uint8_t b : {8, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0}) file.push_back(b);
  return file;
}

std::vector<std::uint8_t> UsersMidi() {
  std::vector<std::uint8_t> file = Bytes("MThd");
  for (std::uint8_t b : {0, 0, 0, 6, 0, 0, 0, 1, 0, 96}) file.push_back(b);
  const std::string track = "MTrk";
  file.insert(file.end(), track.begin(), track.end());
  for (std::uint8_t b : {0, 0, 0, 12, 0, 0x90, 60, 100, 96, 0x80, 60, 0, 0, 0xFF, 0x2F, 0})
    file.push_back(b);
  return file;
}

// "Wave Recorder" `name` of the host's input, mono, 16-bit, until the engine stops.
void AddWaveRecorder(PlayThroughParts& p, const char16_t* name) {
  ModuleRecord& w = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
  p.Store(*w.plugs[2], name);
  p.Store(*w.plugs[4], u"0");
  p.Wire(p.audioIn, *w.plugs[0]);
}

// A project recording the host's input to `wave` and its MIDI to `midi`.
std::function<void(PlayThroughParts&)> Recorders(const char16_t* wave, const char16_t* midi) {
  return [wave, midi](PlayThroughParts& p) {
    AddWaveRecorder(p, wave);
    ModuleRecord& m = p.Add(u"MIDI Recorder", MidiRecorderPins(), u"Recorder");
    p.Store(*m.plugs[0], midi);
    p.Wire(p.midiIn, *m.plugs[1]);
  };
}

// A project of one recorder: a "Wave Recorder" `take` of the host's input, or a "MIDI Recorder"
// `take.mid` of its MIDI.
std::function<void(PlayThroughParts&)> OneRecorder(bool wave) {
  return [wave](PlayThroughParts& p) {
    if (wave) return AddWaveRecorder(p, u"take");
    ModuleRecord& m = p.Add(u"MIDI Recorder", MidiRecorderPins(), u"Recorder");
    p.Store(*m.plugs[0], u"take.mid");
    p.Wire(p.midiIn, *m.plugs[1]);
  };
}

class RecorderCrashTest : public PlayThroughTest {};

TEST_F(RecorderCrashTest, TheNextRunKeepsTheTakesACrashCutShortAndTouchesNothingElse) {
  const std::filesystem::path plugin = Bundle(Recorders(u"take", u"take.mid"), "Crash");
  const std::filesystem::path data = folder_ / "Crash";
  std::filesystem::create_directories(data);

  ForkedChild child([&] { RecordThenDie(plugin, data); });
  ASSERT_TRUE(child.Started());
  const std::optional<int> ended = child.Wait(std::chrono::seconds(30));
  if (!ended) FAIL() << "the recording child did not end";
  const int status = *ended;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::int64_t waveLeft = HiddenTakeSize(data, "take.wav");
  ASSERT_GE(waveLeft, kWaveOnDisk);
  EXPECT_FALSE(std::filesystem::exists(data / "take.wav")) << "a take appears only when finished";

  // Not ours: a link under a take's temporary name, pointing outside; another name.
  WriteFileBytes(folder_ / "outside.wav", {1, 2, 3});
  std::filesystem::create_symlink(folder_ / "outside.wav", data / ".take.wav.Zz9Zz9");
  WriteFileBytes(data / ".take.wav.abc", {4, 5});

  ASSERT_NO_FATAL_FAILURE(StartAndClose(plugin));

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

// A next start where statx is refused (a container's seccomp filter answers EPERM): a file's
// link count then comes from fstat, so the start still keeps the takes the crash cut short,
// finishes its own and adds its lines to the log a user already has.
TEST_F(RecorderCrashTest, WhereStatxIsRefusedTheNextStartStillKeepsTakesAndLogs) {
  const std::filesystem::path plugin = Bundle(Recorders(u"take", u"take.mid"), "NoStatx");
  const std::filesystem::path data = folder_ / "NoStatx";
  std::filesystem::create_directories(data);
  ForkedChild crash([&] { RecordThenDie(plugin, data); });
  const std::optional<int> crashed = crash.Wait(std::chrono::seconds(30));
  ASSERT_TRUE(crashed && WIFEXITED(*crashed) && WEXITSTATUS(*crashed) == 0) << crashed.value_or(-1);
  const std::string earlier = "2024-01-01 00:00:00 UTC an earlier message, kept\n";
  WriteFileBytes(data / "messages.log", Bytes(earlier));

  ForkedChild next([&] {
    struct statx probe;
    if (!RefuseSystemCall(__NR_statx, EPERM)) std::_Exit(4);
    if (::statx(AT_FDCWD, ".", 0, STATX_NLINK, &probe) == 0 || errno != EPERM) std::_Exit(5);
    StartAndClose(plugin);
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
  });
  const std::optional<int> status = next.Wait(std::chrono::seconds(30));
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << status.value_or(-1);

  for (const char* name : {"take (recovered).wav", "take (recovered).mid", "take.wav", "take.mid"})
    EXPECT_TRUE(std::filesystem::exists(data / name)) << name;
  EXPECT_EQ(HiddenTakeSize(data, "take.wav"), -1);
  EXPECT_EQ(HiddenTakeSize(data, "take.mid"), -1);
  const std::string log = ReadText(data / "messages.log");
  EXPECT_TRUE(log.starts_with(earlier)) << log;
  EXPECT_NE(log.find("A take cut short by a crash was kept as take (recovered).wav"),
            std::string::npos)
      << log;
}

// Files of a user or a tool beside the recorders' takes, named like their temporary files (or
// exactly so) and holding complete WAV and MIDI files, text or zeros, stay byte for byte: after
// a take, and after the next start recovers a take a crash cut short.
TEST_F(RecorderCrashTest, UsersFilesBesideTheTakesStayByteForByte) {
  const std::filesystem::path plugin = Bundle(Recorders(u"take2", u"take1.mid"), "Beside");
  const std::filesystem::path data = folder_ / "Beside";
  std::filesystem::create_directories(data);
  const std::vector<std::uint8_t> zeros(1000, 0);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> planted = {
      {".take2.wav.backup", UsersWave()},
      {".take1.mid.backup", UsersMidi()},
      {".take2.wav.notes1", Bytes("notes\n")},
      {".take2.wav.Xy12Zq", UsersWave()},
      {".take2.wav.zeros1", zeros},
      {".take1.mid.Ab12Cd", UsersMidi()},
  };
  for (const auto& [name, bytes] : planted) WriteFileBytes(data / name, bytes);
  auto unchanged = [&] {
    for (const auto& [name, bytes] : planted) EXPECT_EQ(ReadBytes(data / name), bytes) << name;
  };

  {
    InProcessHost host({.sampleRate = 44100.0, .blockSize = 441});
    ASSERT_TRUE(host.load(plugin)) << host.error();
    host.start();
    PlayTake(host, 100, 40);  // 1 s
    host.close();
  }
  unchanged();
  EXPECT_EQ(ReadBytes(data / "take2.wav").size(), 44u + 2 * 44100);

  ForkedChild crash([&] {
    InProcessHost host({.sampleRate = 44100.0, .blockSize = 441});
    if (!host.load(plugin)) std::_Exit(2);
    host.start();
    PlayTake(host, 100, 40);
    const bool written = platform::WaitUntil(
        [&] {
          return HiddenTakeSize(data, "take2.wav") > 44 && HiddenTakeSize(data, "take1.mid") > 22;
        },
        4000, std::chrono::milliseconds(5));
    std::_Exit(written ? 0 : 3);
  });
  ASSERT_TRUE(crash.Started());
  const std::optional<int> status = crash.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << status.value_or(-1);
  // Under the temporary files' own mark, but not what a recorder writes first.
  planted.push_back({".take2.wav.quillon-partial-Us3rWv", UsersWave()});
  planted.push_back({".take1.mid.quillon-partial-Us3rMd", UsersMidi()});
  planted.push_back({".take2.wav.quillon-partial-Zer0s1", zeros});
  planted.push_back({".take1.mid.quillon-partial-Text01", Bytes("MThd, or nearly\n")});
  for (std::size_t k = planted.size() - 4; k < planted.size(); ++k)
    WriteFileBytes(data / planted[k].first, planted[k].second);

  ASSERT_NO_FATAL_FAILURE(StartAndClose(plugin));
  unchanged();
  EXPECT_TRUE(std::filesystem::exists(data / "take2 (recovered).wav"));
  EXPECT_TRUE(std::filesystem::exists(data / "take1 (recovered).mid"));
  EXPECT_FALSE(std::filesystem::exists(data / "take2 (recovered 2).wav"));
  EXPECT_FALSE(std::filesystem::exists(data / "take1 (recovered 2).mid"));
  const std::string log = ReadText(data / "messages.log");
  EXPECT_EQ(log.find("nothing to keep"), std::string::npos) << log;
}

// A host killed during a take of 33 MIDI events, long before 4 KB of them: the worker's every
// round reached the file, so the next start brings each event back, in a file that ends its
// track and counts it.
TEST_F(RecorderCrashTest, AMidiTakeKilledMidwayComesBackWithEveryEvent) {
  constexpr std::int32_t kEvents = 33;
  const std::filesystem::path plugin = Bundle(Recorders(u"take", u"take.mid"), "Killed");
  const std::filesystem::path data = folder_ / "Killed";
  std::filesystem::create_directories(data);
  ForkedChild host([&] {
    InProcessHost played({.sampleRate = 44100.0, .blockSize = 441});
    if (!played.load(plugin)) std::_Exit(2);
    played.start();
    PlayTake(played, kEvents + 5, kEvents);
    for (;;) ::pause();  // until killed, the take still open
  });
  ASSERT_TRUE(host.Started());
  // Each event: a delta of 10 ms (0 for the first), its status and two data bytes.
  constexpr std::int64_t kTrack = 4 * kEvents;
  ASSERT_TRUE(platform::WaitUntil([&] { return HiddenTakeSize(data, "take.mid") == 22 + kTrack; },
                                  6000, std::chrono::milliseconds(5)))
      << HiddenTakeSize(data, "take.mid");
  host.Kill();

  ASSERT_NO_FATAL_FAILURE(StartAndClose(plugin));
  EXPECT_EQ(ReadBytes(data / "take (recovered).mid"), MidiTake(kEvents));
}

// A disk that takes no more (no file of the host's process may pass 64 KiB, as if the disk were
// full): the take the failed write cut short is kept aside, its header counting exactly the whole
// frames that reached the disk, and the earlier take and messages.log, full to its limit, stay
// byte for byte, with nothing left beside them.
TEST_F(RecorderCrashTest, AFailedWriteLeavesTheEarlierTakeAndTheLogAsTheyWere) {
  constexpr std::int64_t kDisk = 64 * 1024;
  const std::filesystem::path plugin =
      Bundle([](PlayThroughParts& p) { AddWaveRecorder(p, u"take"); }, "Full");
  const std::filesystem::path data = folder_ / "Full";
  std::filesystem::create_directories(data);
  WriteFileBytes(data / "take.wav", UsersWave());
  std::string log;
  while (log.size() < 262100) log += "2024-01-01 00:00:00 UTC an earlier message, kept\n";
  log.resize(262100);  // at the limit: the next line must first drop the oldest half
  WriteFileBytes(data / "messages.log", Bytes(log));

  ForkedChild full([&] {
    LimitFileSize(kDisk);
    InProcessHost host({.sampleRate = 44100.0, .blockSize = 441});
    if (!host.load(plugin)) std::_Exit(2);
    host.start();
    PlayTake(host, 100, 0);  // 88,244 bytes to write
    host.close();
  });
  ASSERT_TRUE(full.Started());
  const std::optional<int> status = full.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << status.value_or(-1);

  EXPECT_EQ(ReadBytes(data / "take.wav"), UsersWave());
  EXPECT_EQ(ReadText(data / "messages.log"), log);
  const std::vector<std::uint8_t> cut = ReadBytes(data / "take (recovered).wav");
  ASSERT_GT(cut.size(), 44u);
  EXPECT_LE(cut.size(), static_cast<std::size_t>(kDisk));
  const auto u32 = [&](std::size_t at) {
    return platform::LoadLittleEndian<std::uint32_t>(&cut[at]);
  };
  EXPECT_EQ(u32(4), cut.size() - 8);
  EXPECT_EQ(u32(40), cut.size() - 44);
  EXPECT_EQ(cut.size() % 2, 0u) << "whole frames";
  for (std::size_t n = 0; 44 + 2 * n < cut.size(); ++n) {
    const auto sample =
        static_cast<std::int16_t>(platform::LoadLittleEndian<std::uint16_t>(&cut[44 + 2 * n]));
    ASSERT_EQ(sample, (static_cast<std::int64_t>(n) % 200 - 100) * 128) << n;
  }
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data)) ++entries;
  EXPECT_EQ(entries, 3u) << "take.wav, the kept take and messages.log";
}

// A disk that takes no more while a MIDI take runs (no file of the host's process may pass
// 2 KiB): the take is kept aside as a file a standard MIDI reader opens, holding every event
// that fits before its end of track in those 2 KiB, and the earlier take stays byte for byte.
TEST_F(RecorderCrashTest, AMidiTakeCutShortByAFullDiskIsKeptAsAReadableFile) {
  constexpr std::int64_t kDisk = 2048;
  constexpr std::int32_t kNotes = 600;  // 2,422 bytes of track
  const std::filesystem::path plugin = Bundle(
      [](PlayThroughParts& p) {
        ModuleRecord& m = p.Add(u"MIDI Recorder", MidiRecorderPins(), u"Recorder");
        p.Store(*m.plugs[0], u"take.mid");
        p.Wire(p.midiIn, *m.plugs[1]);
      },
      "FullMidi");
  const std::filesystem::path data = folder_ / "FullMidi";
  std::filesystem::create_directories(data);
  WriteFileBytes(data / "take.mid", UsersMidi());

  ForkedChild full([&] {
    LimitFileSize(kDisk);
    InProcessHost host({.sampleRate = 44100.0, .blockSize = 441});
    if (!host.load(plugin)) std::_Exit(2);
    host.start();
    PlayTake(host, kNotes, kNotes);
    host.close();
  });
  ASSERT_TRUE(full.Started());
  const std::optional<int> status = full.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << status.value_or(-1);

  EXPECT_EQ(ReadBytes(data / "take.mid"), UsersMidi());
  const OutsideMidiFile cut = ReadWithOutsideReader(data / "take (recovered).mid");
  ASSERT_TRUE(cut.read) << cut.error;
  // 22 bytes of headers, events of 4 bytes (a delta of 10 ms, a note on or off) and the end of
  // track's 4 bytes.
  constexpr std::int64_t kKept = (kDisk - 22 - 4) / 4;
  std::vector<std::string> expected;
  for (std::int64_t k = 0; k < kKept; ++k)
    expected.push_back(k == 0 ? "0 90 3C 64" : k % 2 ? "10 80 3C 40" : "10 90 3C 64");
  expected.push_back("0 end_of_track");
  EXPECT_EQ(cut.events, expected);
  EXPECT_EQ(HiddenTakeSize(data, "take.mid"), -1);
  const std::string log = ReadText(data / "messages.log");
  EXPECT_NE(log.find("cut short by a failed write, was kept as take (recovered).mid"),
            std::string::npos)
      << log;
}

// A host killed between a take's final header and its name (its last fsync, or a recovery's):
// what it leaves is the finished take under the mark of a whole file. Those files here are the
// takes the recorders finished, moved under that mark. The next start keeps each as
// "(recovered)" byte for byte and says so; nothing hidden is left.
TEST_F(RecorderCrashTest, TakesHeldBetweenTheirHeaderAndTheirNameComeBackAtTheNextStart) {
  const std::filesystem::path plugin = Bundle(Recorders(u"take", u"take.mid"), "Held");
  const std::filesystem::path data = folder_ / "Held";
  std::filesystem::create_directories(data);
  {
    InProcessHost host({.sampleRate = 44100.0, .blockSize = 441});
    ASSERT_TRUE(host.load(plugin)) << host.error();
    host.start();
    PlayTake(host, 50, 20);
    host.close();
  }
  const std::vector<std::uint8_t> wave = ReadBytes(data / "take.wav");
  const std::vector<std::uint8_t> mid = ReadBytes(data / "take.mid");
  ASSERT_EQ(wave.size(), 44u + 2 * 50 * 441);
  ASSERT_EQ(mid.size(), 22u + 4 * 20 + 4);
  std::filesystem::rename(data / "take.wav", data / ".take.wav.quillon-whole-Ab12Cd");
  std::filesystem::rename(data / "take.mid", data / ".take.mid.quillon-whole-Ef34Gh");
  std::filesystem::remove(data / "messages.log");

  ASSERT_NO_FATAL_FAILURE(StartAndClose(plugin));
  EXPECT_EQ(ReadBytes(data / "take (recovered).wav"), wave);
  EXPECT_EQ(ReadBytes(data / "take (recovered).mid"), mid);
  for (const auto& entry : std::filesystem::directory_iterator(data))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  const std::string log = ReadText(data / "messages.log");
  for (const char* kept : {"take (recovered).wav", "take (recovered).mid"})
    EXPECT_NE(log.find(std::string("A take cut short by a crash was kept as ") + kept),
              std::string::npos)
        << log;
}

// A trim of messages.log ended midway: its process killed by the limit on a file's size (as by
// any signal) while it writes the half it keeps. The next start leaves no hidden file of the log
// behind and the log as it was; a user's file under the same mark stays.
TEST_F(RecorderCrashTest, ALogTrimKilledMidwayLeavesNothingAfterTheNextStart) {
  const std::filesystem::path plugin = Bundle([](PlayThroughParts&) {}, "Trim");
  const std::filesystem::path data = folder_ / "Trim";
  std::filesystem::create_directories(data);
  std::string log;
  while (log.size() < platform::kMessageLogLimit)
    log += "2024-01-01 00:00:00 UTC an earlier message, kept\n";
  log.resize(platform::kMessageLogLimit - 10);  // the next line must first drop the oldest half
  log.back() = '\n';
  WriteFileBytes(data / "messages.log", Bytes(log));

  ForkedChild trim([&] {
    const rlimit none{0, 0}, size{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_CORE, &none);
    std::signal(SIGXFSZ, SIG_DFL);
    ::setrlimit(RLIMIT_FSIZE, &size);
    platform::AppendToMessageLog(data / "messages.log", "one line more");
  });
  ASSERT_TRUE(trim.Started());
  const std::optional<int> status = trim.Wait(std::chrono::seconds(30));
  ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGXFSZ)
      << status.value_or(-1);
  std::vector<std::string> hidden;
  for (const auto& entry : std::filesystem::directory_iterator(data))
    if (entry.path().filename().string().starts_with(".messages.log.quillon-partial-"))
      hidden.push_back(entry.path().filename().string());
  ASSERT_EQ(hidden.size(), 1u) << "the trim's temporary file";
  const std::vector<std::uint8_t> notes = Bytes("my notes on the log\n");
  WriteFileBytes(data / ".messages.log.quillon-partial-Us3rNt", notes);

  ASSERT_NO_FATAL_FAILURE(StartAndClose(plugin));
  EXPECT_FALSE(std::filesystem::exists(data / hidden[0]));
  EXPECT_EQ(ReadText(data / "messages.log"), log);
  EXPECT_EQ(ReadBytes(data / ".messages.log.quillon-partial-Us3rNt"), notes);
}

// The hidden files "." + name + ".quillon-" + word + "-XXXXXX" in `folder`, by their bytes.
std::vector<std::vector<std::uint8_t>> HiddenTakes(const std::filesystem::path& folder,
                                                   const std::string& name,
                                                   const std::string& word) {
  std::vector<std::vector<std::uint8_t>> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with("." + name + ".quillon-" + word + "-"))
      found.push_back(ReadBytes(entry.path()));
  return found;
}

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// A file system that refuses renameat2's RENAME_NOREPLACE (EINVAL), as NFS and FUSE without
// rename2 do, and one that refuses hard links too (EPERM), as some FUSE ones do: the hosts run as
// processes of their own (TakeHost.cpp) with a library preloaded that makes them so
// (RefusingFileSystem.cpp).
struct OtherFileSystem {
  const char* name;
  bool linksRefused;
  bool wave;  // the Wave Recorder's take, else the MIDI Recorder's
};

class RecorderOnOtherFileSystemsTest : public PlayThroughTest,
                                       public testing::WithParamInterface<OtherFileSystem> {
 protected:
  // A host on that file system playing `blocks` blocks with `notes` notes, then "close" or
  // "hold"; killed as it gives a file the name `dieAt`, when one is given.
  std::unique_ptr<ForkedChild> StartHost(const std::filesystem::path& plugin, std::int32_t blocks,
                                         std::int32_t notes, const char* then,
                                         const std::string& dieAt = {}) {
    std::vector<std::string> settings;
    if (GetParam().linksRefused) settings.push_back("QUILLON_REFUSE_LINKS=1");
    if (!dieAt.empty()) settings.push_back("QUILLON_DIE_AT_RENAME_TO=" + dieAt);
    return StartTakeHost(plugin, blocks, notes, then, settings);
  }
};

// Killed as it gave a finished take its name, then killed mid-take, a host leaves the user's
// earlier take byte for byte; the next starts, on the same file system, keep both takes as
// "(recovered)", readable and whole, say so, and finish their own take as on any other file
// system, leaving nothing hidden.
TEST_P(RecorderOnOtherFileSystemsTest, TakesKilledBeforeTheirNameOrMidwayComeBack) {
  const OtherFileSystem& system = GetParam();
  const std::string name = system.wave ? "take.wav" : "take.mid";
  const std::filesystem::path plugin = Bundle(OneRecorder(system.wave), system.name);
  const std::filesystem::path data = folder_ / system.name;
  std::filesystem::create_directories(data);
  const std::vector<std::uint8_t> earlier = system.wave ? UsersWave() : UsersMidi();
  WriteFileBytes(data / name, earlier);
  const auto take = [&](std::int32_t blocks, std::int32_t notes) {
    return system.wave ? WaveTake(blocks * kTakeBlockFrames) : MidiTake(notes);
  };

  {
    const std::unique_ptr<ForkedChild> host = StartHost(plugin, 50, 20, "close", name);
    const std::optional<int> status = host->Wait(std::chrono::seconds(60));
    ASSERT_TRUE(status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL)
        << status.value_or(-1);
  }
  // Its header in, under the whole mark.
  EXPECT_EQ(HiddenTakes(data, name, "whole"), std::vector<std::vector<std::uint8_t>>{take(50, 20)});
  EXPECT_TRUE(HiddenTakes(data, name, "partial").empty());
  EXPECT_EQ(ReadBytes(data / name), earlier);

  {
    const std::unique_ptr<ForkedChild> host = StartHost(plugin, 30, 12, "hold");
    const std::int64_t written =
        static_cast<std::int64_t>(take(30, 12).size()) - (system.wave ? 0 : 4);
    ASSERT_TRUE(platform::WaitUntil([&] { return HiddenTakeSize(data, name) == written; }, 6000,
                                    std::chrono::milliseconds(5)))
        << HiddenTakeSize(data, name);
    host->Kill();
  }
  EXPECT_EQ(ReadBytes(data / name), earlier);

  {
    const std::unique_ptr<ForkedChild> host = StartHost(plugin, 10, 4, "close");
    const std::optional<int> status = host->Wait(std::chrono::seconds(60));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << status.value_or(-1);
  }
  const std::string stem = "take (recovered", extension = system.wave ? ".wav" : ".mid";
  EXPECT_EQ(ReadBytes(data / (stem + ")" + extension)), take(50, 20));
  EXPECT_EQ(ReadBytes(data / (stem + " 2)" + extension)), take(30, 12));
  EXPECT_EQ(ReadBytes(data / name), take(10, 4));
  EXPECT_EQ(Names(data), (std::set<std::string>{name, stem + ")" + extension,
                                                stem + " 2)" + extension, "messages.log"}));
  const std::string log = ReadText(data / "messages.log");
  for (const std::string& kept : {stem + ")" + extension, stem + " 2)" + extension})
    EXPECT_NE(log.find("A take cut short by a crash was kept as " + kept + "."), std::string::npos)
        << log;
  if (!system.wave) {
    const OutsideMidiFile cut = ReadWithOutsideReader(data / (stem + " 2)" + extension));
    EXPECT_TRUE(cut.read) << cut.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Recorders, RecorderOnOtherFileSystemsTest,
                         testing::Values(OtherFileSystem{"WaveNoRename2", false, true},
                                         OtherFileSystem{"MidiNoRename2", false, false},
                                         OtherFileSystem{"WaveNoRename2NoLinks", true, true},
                                         OtherFileSystem{"MidiNoRename2NoLinks", true, false}),
                         [](const testing::TestParamInfo<OtherFileSystem>& info) {
                           return info.param.name;
                         });

// The moments a kill may stop a take, or the next start's recovery of it, on a file system
// without rename2: one without hard links, where a name is claimed first (by a symbolic link, or
// an empty file where those are refused too), and bindfs, whose cache counts a file's removed
// name for a while (a stand-in of the preloaded library: 3 s).
struct KillPoint {
  const char* name;
  std::vector<std::string> fileSystem;  // the preloaded library's settings
  bool wave;
  // How the take ends: "claim" (killed as its whole mark is claimed, or linked), "name" (as it
  // is given its name) or "midway" (killed while it records).
  const char* take;
  // Where the next start is killed while it recovers the take (the start of a name it claims or
  // links), or nothing. That start's own take then holds nothing yet.
  const char* recovery;
};

const std::vector<std::string> kNoLinks = {"QUILLON_REFUSE_LINKS=1"};
const std::vector<std::string> kNoLinksOfAnyKind = {"QUILLON_REFUSE_LINKS=1",
                                                    "QUILLON_REFUSE_SYMLINKS=1"};
const std::vector<std::string> kBindfs = {"QUILLON_STALE_LINK_COUNTS=3000"};

void PrintTo(const KillPoint& point, std::ostream* out) { *out << point.name; }

class RecorderKillPointTest : public PlayThroughTest,
                              public testing::WithParamInterface<KillPoint> {};

// Killed at any of those moments, the take comes back at the very next start as
// "take (recovered)" with every frame or event it had, the user's earlier take stays byte for
// byte, no empty or hidden file is left, and the log says it was kept, never that it held
// nothing.
TEST_P(RecorderKillPointTest, TheNextStartBringsTheTakeBackWhole) {
  const KillPoint& point = GetParam();
  const std::string name = point.wave ? "take.wav" : "take.mid";
  const std::string extension = point.wave ? ".wav" : ".mid";
  const std::filesystem::path plugin = Bundle(OneRecorder(point.wave), point.name);
  const std::filesystem::path data = folder_ / point.name;
  std::filesystem::create_directories(data);
  const std::vector<std::uint8_t> earlier = point.wave ? UsersWave() : UsersMidi();
  WriteFileBytes(data / name, earlier);
  const auto take = [&](std::int32_t blocks, std::int32_t notes) {
    return point.wave ? WaveTake(blocks * kTakeBlockFrames) : MidiTake(notes);
  };
  const auto with = [&](const std::string& setting) {
    std::vector<std::string> settings = point.fileSystem;
    if (!setting.empty()) settings.push_back(setting);
    return settings;
  };
  const auto killed = [](ForkedChild& host) {
    const std::optional<int> status = host.Wait(std::chrono::seconds(60));
    return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
  };

  const bool midway = std::string(point.take) == "midway";
  if (midway) {
    const std::unique_ptr<ForkedChild> host =
        StartTakeHost(plugin, 30, 12, "hold", point.fileSystem);
    const std::int64_t written =
        static_cast<std::int64_t>(take(30, 12).size()) - (point.wave ? 0 : 4);
    ASSERT_TRUE(platform::WaitUntil([&] { return HiddenTakeSize(data, name) == written; }, 6000,
                                    std::chrono::milliseconds(5)))
        << HiddenTakeSize(data, name);
    host->Kill();
  } else {
    const std::string at = std::string(point.take) == "claim"
                               ? "QUILLON_DIE_AFTER_CLAIM=." + name + ".quillon-whole-"
                               : "QUILLON_DIE_AT_RENAME_TO=" + name;
    const std::unique_ptr<ForkedChild> host = StartTakeHost(plugin, 50, 20, "close", with(at));
    ASSERT_TRUE(killed(*host));
  }
  const std::vector<std::uint8_t> cut = midway ? take(30, 12) : take(50, 20);
  if (point.recovery) {
    const std::unique_ptr<ForkedChild> host = StartTakeHost(
        plugin, 10, 4, "close", with(std::string("QUILLON_DIE_AFTER_CLAIM=") + point.recovery));
    ASSERT_TRUE(killed(*host));
  }
  EXPECT_EQ(ReadBytes(data / name), earlier);

  const std::unique_ptr<ForkedChild> host = StartTakeHost(plugin, 10, 4, "close", with({}));
  const std::optional<int> status = host->Wait(std::chrono::seconds(60));
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << status.value_or(-1);
  const std::string recovered = "take (recovered)" + extension;
  EXPECT_EQ(ReadBytes(data / recovered), cut);
  EXPECT_EQ(ReadBytes(data / name), take(10, 4));
  EXPECT_EQ(Names(data), (std::set<std::string>{name, recovered, "messages.log"}));
  const std::string log = ReadText(data / "messages.log");
  EXPECT_NE(log.find("A take cut short by a crash was kept as " + recovered + "."),
            std::string::npos)
      << log;
  // A start killed while it recovers had no frame of its own take yet: that one held nothing.
  std::size_t nothing = 0;
  for (std::size_t at = 0; (at = log.find("held nothing to keep", at)) != std::string::npos; ++at)
    ++nothing;
  EXPECT_EQ(nothing, point.recovery ? 1u : 0u) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Recorders, RecorderKillPointTest,
    testing::Values(
        KillPoint{"NoLinksWaveClaimingWhole", kNoLinks, true, "claim", nullptr},
        KillPoint{"NoLinksMidiClaimingWhole", kNoLinks, false, "claim", nullptr},
        KillPoint{"NoLinksRecoveryClaimingWhole", kNoLinks, true, "midway",
                  ".take.wav.quillon-whole-"},
        KillPoint{"NoLinksRecoveryClaimingItsName", kNoLinks, true, "name", "take (recovered)"},
        KillPoint{"NoLinksOfAnyKindClaimingWhole", kNoLinksOfAnyKind, false, "claim", nullptr},
        KillPoint{"BindfsWaveLinkingWhole", kBindfs, true, "claim", nullptr},
        KillPoint{"BindfsMidiLinkingWhole", kBindfs, false, "claim", nullptr},
        KillPoint{"BindfsRecoveryLinkingWhole", kBindfs, true, "midway",
                  ".take.wav.quillon-whole-"},
        KillPoint{"BindfsRecoveryLinkingItsName", kBindfs, true, "name", "take (recovered)"}),
    [](const testing::TestParamInfo<KillPoint>& info) { return info.param.name; });

// The data folder moved away while both recorders record (as a FUSE mount that goes away takes
// it): each take, whole in it under its hidden name, is told kept for the next start there, not
// lost, and no recorder makes the folder again in its place. Brought back, the next start keeps
// both as "(recovered)" with every frame and event.
TEST_F(RecorderCrashTest, TakesWhoseFolderWasMovedAwayComeBackWithIt) {
  constexpr std::int32_t kBlocks = 40, kNotes = 12;
  const std::filesystem::path plugin = Bundle(Recorders(u"take", u"take.mid"), "Away");
  const std::filesystem::path data = folder_ / "Away", away = folder_ / "Away moved";
  std::filesystem::create_directories(data);

  int said[2];
  ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
  ForkedChild host([&] {
    ::dup2(said[1], STDERR_FILENO);
    InProcessHost played({.sampleRate = 44100.0, .blockSize = kTakeBlockFrames});
    if (!played.load(plugin)) std::_Exit(2);
    played.start();
    for (std::int32_t b = 0; b < kBlocks; ++b) {
      if (b == kBlocks / 2) {
        const bool recording = platform::WaitUntil(
            [&] { return HiddenTakeSize(data, "take.wav") > 44 + 2 * kTakeBlockFrames; }, 4000,
            std::chrono::milliseconds(5));
        std::error_code error;
        std::filesystem::rename(data, away, error);
        if (!recording || error) std::_Exit(3);
      }
      PlayTakeBlock(played, b, kNotes);
    }
    played.close();
    std::_Exit(0);
  });
  ASSERT_TRUE(host.Started());
  ::close(said[1]);
  const std::optional<int> status = host.Wait(std::chrono::seconds(60));
  std::string told;
  char buffer[4096];
  for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
    told.append(buffer, static_cast<std::size_t>(n));
  ::close(said[0]);
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << status.value_or(-1);

  EXPECT_EQ(told.find("lost"), std::string::npos) << told;
  for (const std::string name : {"take.wav", "take.mid"}) {
    const std::string hidden = "." + name + ".quillon-partial-";
    const std::size_t at = told.find("This take stays as " + hidden);
    ASSERT_NE(at, std::string::npos) << told;
    const std::string kept = told.substr(at, told.find('\n', at) - at);
    const std::string stem = name.substr(0, 4), extension = name.substr(4);
    EXPECT_TRUE(kept.ends_with(", whole, in the folder " + data.string() +
                               ", which was moved or removed (or its file system went away) "
                               "before the take was finished: the recorder's next start in that "
                               "folder keeps it as " +
                               stem + " (recovered)" + extension +
                               " (or the next free such name)."))
        << kept;
  }
  // The log may make the folder again to say so (none of the recorders does): what it holds is
  // only the log.
  if (std::filesystem::exists(data)) {
    EXPECT_EQ(Names(data), std::set<std::string>{"messages.log"});
    std::filesystem::remove_all(data);
  }
  std::filesystem::rename(away, data);

  ASSERT_NO_FATAL_FAILURE(StartAndClose(plugin));
  EXPECT_EQ(ReadBytes(data / "take (recovered).wav"), WaveTake(kBlocks * kTakeBlockFrames));
  EXPECT_EQ(ReadBytes(data / "take (recovered).mid"), MidiTake(kNotes));
  const std::string log = ReadText(data / "messages.log");
  for (const char* kept : {"take (recovered).wav", "take (recovered).mid"})
    EXPECT_NE(log.find(std::string("A take cut short by a crash was kept as ") + kept + "."),
              std::string::npos)
        << log;
}

// Empty files under the takes' mark hold nothing of anyone's. Three starts of the recorders on a
// full disk (no file of the host's process may grow past 0 bytes) leave none, and say the take
// held nothing to keep rather than promise a repair; those a kill right after a recorder made its
// file leaves (and an empty claim of the whole mark) go at the next start, while a user's files
// under the mark stay byte for byte.
TEST_F(RecorderCrashTest, EmptyFilesUnderTheMarkGoAndAFullDiskLeavesNone) {
  const std::filesystem::path plugin = Bundle(Recorders(u"take", u"take.mid"), "Empty");
  const std::filesystem::path data = folder_ / "Empty";
  std::filesystem::create_directories(data);
  WriteFileBytes(data / "take.wav", UsersWave());
  WriteFileBytes(data / "take.mid", UsersMidi());

  int said[2];
  ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
  ForkedChild full([&] {
    ::dup2(said[1], STDERR_FILENO);
    LimitFileSize(0);
    for (int start = 0; start < 3; ++start) {
      InProcessHost host({.sampleRate = 44100.0, .blockSize = kTakeBlockFrames});
      if (!host.load(plugin)) std::_Exit(2);
      host.start();
      PlayTake(host, 10, 4);
      host.close();
    }
  });
  ASSERT_TRUE(full.Started());
  ::close(said[1]);
  const std::optional<int> status = full.Wait(std::chrono::seconds(60));
  ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << status.value_or(-1);
  std::string told;
  char buffer[4096];
  for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
    told.append(buffer, static_cast<std::size_t>(n));
  ::close(said[0]);
  EXPECT_EQ(Names(data), (std::set<std::string>{"take.wav", "take.mid", "messages.log"}));
  EXPECT_EQ(ReadBytes(data / "take.wav"), UsersWave());
  EXPECT_EQ(ReadBytes(data / "take.mid"), UsersMidi());
  std::size_t nothing = 0;
  for (std::size_t at = 0; (at = told.find("held nothing to keep", at)) != std::string::npos; ++at)
    ++nothing;
  EXPECT_EQ(nothing, 3u) << told;
  EXPECT_EQ(told.find("later start"), std::string::npos) << told;

  const std::vector<std::string> killed = {".take.wav.quillon-partial-K1ll3d",
                                           ".take.mid.quillon-partial-K1ll3d",
                                           ".take.wav.quillon-whole-Cla1m0"};
  for (const std::string& empty : killed) WriteFileBytes(data / empty, {});
  const std::vector<std::pair<std::string, std::vector<std::uint8_t>>> users = {
      {".take.wav.quillon-partial-Us3rWv", UsersWave()},
      {".take.mid.quillon-whole-Us3rMd", UsersMidi()},
      {".take.mid.quillon-partial-N0tes1", Bytes("notes\n")}};
  for (const auto& [user, bytes] : users) WriteFileBytes(data / user, bytes);
  std::filesystem::remove(data / "messages.log");
  ASSERT_NO_FATAL_FAILURE(StartAndClose(plugin));
  for (const std::string& empty : killed)
    EXPECT_FALSE(std::filesystem::exists(data / empty)) << empty;
  for (const auto& [user, bytes] : users) EXPECT_EQ(ReadBytes(data / user), bytes) << user;
  const std::string log = ReadText(data / "messages.log");
  for (const std::string& empty : killed)
    EXPECT_NE(log.find("held nothing to keep: " + empty + " was removed."), std::string::npos)
        << log;
}

}  // namespace
}  // namespace quillon::test::recorder_crash
