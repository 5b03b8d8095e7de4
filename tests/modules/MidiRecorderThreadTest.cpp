// "MIDI Recorder" on the module bench: the exact bytes of the file, where a project's file name
// may put it, the open failure, and files read back by an outside reader (python3-mido), also
// when the worker that writes them falls behind. The worker writes on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/text/FourCC.h"
#include "modules/control/ug_midi_recorder.h"
#include "platform/text/TextCodec.h"
#include "platform/threads/PollingWorker.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/HexBytes.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModuleBench.h"
#include "tests/support/OutsideMidiReader.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace midi_recorder_thread_test {

constexpr std::int32_t kFileName = 0, kMidiIn = 1;
constexpr float kRate = 48000.0f;
using Bytes = std::vector<std::uint8_t>;

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::u16string MessageBoxText(const GuiMessage& m) {
  std::int32_t count = 0;
  std::memcpy(&count, m.payload.data(), 4);
  std::u16string text(static_cast<std::size_t>(count), u'\0');
  std::memcpy(text.data(), m.payload.data() + 4, 2 * text.size());
  return text;
}

// A recorder at 48 kHz whose "File Name" is stored in the project as `name`, recording into the
// data folder `data`.
struct Recorder {
  Recorder(const std::filesystem::path& data, const std::string& name)
      : bench(MakeModuleWithPlugs(u"MIDI Recorder"),
              {.sampleRate = kRate, .fixedInputs = {{kFileName, name}}}) {
    bench.Shell().SetDataFolder(platform::Utf8ToUtf16(data.string() + "/"));
  }
  ModuleBench bench;
};

// A take: each message at its sample time, what the file keeps of it and how.
TEST(MidiRecorderThreadTest, WritesEachChannelMessageWithItsMillisecondDeltaAndEndsTheTrack) {
  TempFolder data;
  Recorder r(data.Path(), "take.mid");
  r.bench.Run(1);
  const std::vector<std::pair<std::int64_t, Bytes>> played = {
      {24000, {0x94, 0x3C, 0x64}},  // 500 ms, channel 5 kept
      {24000, {0xC2, 0x05}},        // same ms: delta 0; one data byte
      {24048, {0x90, 0x3C, 0x00}},  // velocity 0: a note-off
      {24096, {0xE0, 0x00, 0x40}},  // pitch bend: two data bytes
      {24100, {0xF8}},
      {24100, {0xFA}},
      {24100, {0xFC}},  // system messages are not recorded
      {24100, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}},
      {24100, {0x90, 0x3C}},        // too short for its status
      {24100, {0x90, 0x80, 0x40}},  // a data byte that is a status byte
      {24100, {0x3C, 0x40}},        // no status byte
      {48000, {0xD3, 0x40}},        // 1000 ms: delta 498
  };
  for (const auto& [time, bytes] : played) r.bench.SendMidi(kMidiIn, bytes, time);
  r.bench.Run(48100);
  r.bench.Module().Close();
  EXPECT_EQ(ReadBytes(data / "take.mid"), ParseHexBytes(R"(
      "MThd" 00 00 00 06  00 00  00 01  E7 28
      "MTrk" 00 00 00 18
      83 74 94 3C 64   00 C2 05   01 80 3C 00   01 E0 00 40   83 72 D3 40
      00 FF 2F 00)"));
  EXPECT_TRUE(r.bench.GuiMessages().empty());
}

// A project names the file; whatever it names, the file lands in the data folder, made if need be.
TEST(MidiRecorderThreadTest, FileNamesStayInsideTheDataFolder) {
  TempFolder root;
  const std::filesystem::path data = root / "Synth";
  const std::filesystem::path elsewhere = root / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  const struct {
    std::string stored;
    std::filesystem::path written;
  } cases[] = {
      {"take.mid", data / "take.mid"},
      {"../escape.mid", data / "escape.mid"},
      {(elsewhere / "absolute.mid").string(), data / "absolute.mid"},
      {"sub\\deeper\\windows.mid", data / "windows.mid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    Recorder r(data, c.stored);
    r.bench.Run(96);
    r.bench.Module().Close();
    EXPECT_EQ(
        ReadBytes(c.written),
        ParseHexBytes(R"("MThd" 00 00 00 06 00 00 00 01 E7 28 "MTrk" 00 00 00 04 00 FF 2F 00)"));
  }
  EXPECT_FALSE(std::filesystem::exists(root / "escape.mid"));
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

TEST(MidiRecorderThreadTest, AFileThatCannotBeOpenedIsReportedAndNothingIsRecorded) {
  TempFolder root;
  WriteFileBytes(root / "file", {1});  // a data folder inside a file can never be made
  const std::filesystem::path data = root / "file" / "Synth";
  for (const auto& [stored, path] :
       {std::pair<std::string, std::string>{"take.mid", (data / "take.mid").string()},
        {"..", ".."}}) {
    SCOPED_TRACE(stored);
    Recorder r(data, stored);
    r.bench.SendMidi(kMidiIn, {0x90, 0x40, 0x40}, 10);
    r.bench.Run(96);
    r.bench.Module().Close();
    const auto messages = r.bench.GuiMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].id, MakeFourCC("mbox"));
    EXPECT_EQ(MessageBoxText(messages[0]),
              u"MIDI Recorder : File open error : " + platform::Utf8ToUtf16(path));
  }
}

// Notes over several blocks and a burst of controllers in one block, as an outside reader sees
// them: format 0, one track, 25 frames of 40 ticks (one tick a millisecond), every delta and
// message as played, and the end of the track.
TEST(MidiRecorderThreadTest, AnOutsideReaderReadsTheTakeAsPlayed) {
  TempFolder data;
  Recorder r(data.Path(), "outside.mid");
  std::vector<std::pair<std::int64_t, Bytes>> played;
  for (int i = 0; i < 16; ++i) {
    const auto key = static_cast<std::uint8_t>(48 + i);
    played.push_back({4800 * i + 7, {static_cast<std::uint8_t>(0x90 | (i % 16)), key, 100}});
    played.push_back({4800 * i + 2407, {static_cast<std::uint8_t>(0x80 | (i % 16)), key, 64}});
  }
  for (int i = 0; i < 300; ++i)  // 300 messages in one 96-sample block
    played.push_back({96 * 1000 + i / 4, {0xB1, 7, static_cast<std::uint8_t>(i % 128)}});
  for (const auto& [time, bytes] : played) r.bench.SendMidi(kMidiIn, bytes, time);
  r.bench.Run(96 * 1001);
  r.bench.Module().Close();

  const OutsideMidiFile file = ReadWithOutsideReader(data / "outside.mid");
  ASSERT_TRUE(file.read) << file.error;
  EXPECT_EQ(file.format, 0);
  EXPECT_EQ(file.tracks, 1);
  EXPECT_EQ(file.framesPerSecond, 25);
  EXPECT_EQ(file.ticksPerFrame, 40);
  std::vector<std::string> expected;
  std::int64_t previousMs = 0;
  for (const auto& [time, bytes] : played) {
    const std::int64_t ms = time * 1000 / 48000;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%02X %02X %02X", bytes[0], bytes[1], bytes[2]);
    expected.push_back(std::to_string(ms - previousMs) + " " + hex);
    previousMs = ms;
  }
  expected.push_back("0 end_of_track");
  EXPECT_EQ(file.events, expected);
}

// Holds the worker inside its poll until released, so the recorder's ring cannot drain.
class WorkerStall final : public platform::PollingWorker::Client {
 public:
  bool Poll() override {
    entered.store(true);
    while (!released.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return false;
  }
  std::atomic<bool> entered{false}, released{false};
};

// More messages than the ring holds while the worker is stalled: the block never waits, the
// messages that found the ring full are counted and reported, and the file is still whole.
TEST(MidiRecorderThreadTest, MessagesTheStalledWorkerCannotTakeAreReportedAndTheFileStaysWhole) {
  TempFolder data;
  ScopedMessageBoxRecorder boxes;
  Recorder r(data.Path(), "stalled.mid");
  r.bench.Run(1);
  // The take's own worker, held up as a slow disk would.
  platform::PollingWorker& worker = dynamic_cast<ug_midi_recorder&>(r.bench.Module()).Worker();
  WorkerStall stall;
  worker.Add(&stall);
  while (!stall.entered.load()) std::this_thread::yield();
  constexpr int kSent = 20000;                          // 4 bytes each: more than the ring's 64 KiB
  for (int chunk = 0; chunk < kSent / 1000; ++chunk) {  // within the engine's event pool
    for (int i = 0; i < 1000; ++i) r.bench.SendMidi(kMidiIn, {0x90, 60, 1}, r.bench.Clock() + i);
    r.bench.Run(1000);
  }
  stall.released.store(true);
  worker.Remove(&stall);
  r.bench.Module().Close();

  const OutsideMidiFile file = ReadWithOutsideReader(data / "stalled.mid");
  ASSERT_TRUE(file.read) << file.error;
  const int recorded = static_cast<int>(file.events.size()) - 1;  // less the end of track
  const int lost = kSent - recorded;
  EXPECT_EQ(recorded, (ug_midi_recorder::kRingBytes - 1) / 4) << "the ring full, then nothing more";
  ASSERT_EQ(boxes->Count(), 1u);
  EXPECT_NE(boxes->Texts()[0].find(
                platform::Utf8ToUtf16(" misses " + std::to_string(lost) + " MIDI messages")),
            std::u16string::npos);
}

}  // namespace midi_recorder_thread_test
}  // namespace
}  // namespace quillon::test
