// What becomes of the recorders' takes through quillon.so: a take that replaces a file says in
// messages.log which file it replaced, when the engine is rebuilt mid-take (a sample-rate change)
// and when a second instance records to the same name; the earlier take's own line is not
// repeated for a take that replaced nothing. Input that is not a number, or infinite, records as
// silence and as full scale, in 16-bit and float takes, with no report from the sanitizers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "platform/files/LittleEndian.h"
#include "platform/threads/Locks.h"
#include "platform/text/TextCodec.h"
#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TextFiles.h"

namespace quillon::test::recorder_takes {
namespace {

constexpr std::int32_t kFrames = 512;

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// "Wave Recorder" `name` of the host's input in `format` ("0" 16-bit, "1" float), until the
// engine stops.
void AddWaveRecorder(PlayThroughParts& p, const std::u16string& name, const char16_t* format) {
  ModuleRecord& w = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
  p.Store(*w.plugs[2], name);
  p.Store(*w.plugs[3], format);
  p.Store(*w.plugs[4], u"0");
  p.Wire(p.audioIn, *w.plugs[0]);
}

// A "Wave Recorder" of take.wav in 16 bits and a "MIDI Recorder" of take.mid.
void BothRecorders(PlayThroughParts& p) {
  AddWaveRecorder(p, u"take", u"0");
  ModuleRecord& m = p.Add(u"MIDI Recorder", MidiRecorderPins(), u"Recorder");
  p.Store(*m.plugs[0], u"take.mid");
  p.Wire(p.midiIn, *m.plugs[1]);
}

// Blocks of a constant input, with a note at the start of each.
void Play(InProcessHost& host, std::int32_t blocks, float input) {
  for (std::int32_t b = 0; b < blocks; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    std::fill(block.inputs[0].begin(), block.inputs[0].end(), input);
    const std::vector<MidiEvent> midi = {{0, {0x90, 60, 100}}};
    host.run(block, midi);
  }
}

// The log lines telling of a take that replaced a file, with the sizes they name.
struct Replacement {
  std::string name;
  std::uint64_t bytes, replacedBytes;
  bool meanwhile;  // the file was written while the take ran
};
std::vector<Replacement> Replacements(const std::filesystem::path& log) {
  const std::regex told(
      R"(Recorder : (\S+) now holds this take \((\d+) bytes\); (the earlier take there|the file )"
      R"(another recorder or program wrote there while this take ran) \((\d+) bytes, written )"
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC\) was replaced\.$)");
  std::vector<Replacement> found;
  for (const std::string& line : Lines(log)) {
    std::smatch match;
    if (std::regex_search(line, match, told))
      found.push_back({match[1], std::stoull(match[2]), std::stoull(match[4]),
                       match[3] != "the earlier take there"});
  }
  return found;
}

class RecorderTakesTest : public PlayThroughTest {};

// The host changes the sample rate mid-take: the engine is rebuilt and, as at every start, the
// recorders begin new takes, which replace the first halves when they are finished. The log names
// each first half (its size) and what replaced it; the new take is the new engine's.
TEST_F(RecorderTakesTest, ARebuildMidTakeSaysWhichTakeItReplaced) {
  const std::filesystem::path plugin = Bundle(BothRecorders, "Rebuilt");
  const std::filesystem::path data = folder_ / "Rebuilt";
  InProcessHost host({.sampleRate = 44100.0, .blockSize = kFrames});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  Play(host, 20, 0.25f);
  host.suspend();
  host.setSampleRate(48000.0);
  host.resume();
  Play(host, 30, 0.5f);
  host.close();

  const std::vector<std::uint8_t> wave = ReadBytes(data / "take.wav");
  ASSERT_EQ(wave.size(), 44u + 30 * kFrames * 2);
  EXPECT_EQ(platform::LoadLittleEndian<std::uint32_t>(wave.data() + 24), 48000u);
  EXPECT_EQ(platform::LoadLittleEndian<std::uint16_t>(wave.data() + 44), 16384) << "0.5";
  const std::vector<Replacement> told = Replacements(data / "messages.log");
  ASSERT_EQ(told.size(), 2u) << ReadText(data / "messages.log");
  for (const Replacement& r : told) {
    EXPECT_FALSE(r.meanwhile) << r.name;
    if (r.name == "take.wav") {
      EXPECT_EQ(r.bytes, 44u + 30 * kFrames * 2);
      EXPECT_EQ(r.replacedBytes, 44u + 20 * kFrames * 2);
    } else {
      EXPECT_EQ(r.name, "take.mid");
      EXPECT_EQ(r.bytes, ReadBytes(data / "take.mid").size());
      // 22 bytes of headers, 20 note-ons of 4 bytes (each delta under 128 ms takes one), an end
      // of track.
      EXPECT_EQ(r.replacedBytes, 22u + 20 * 4 + 4);
    }
  }
}

// Two instances of one plug-in record to one name: the take finished last replaces the other's,
// and says that another recorder wrote that file while it ran.
TEST_F(RecorderTakesTest, ASecondInstanceOnOneNameSaysItReplacedTheOthersTake) {
  const std::filesystem::path plugin =
      Bundle([](PlayThroughParts& p) { AddWaveRecorder(p, u"take", u"0"); }, "Twice");
  const std::filesystem::path data = folder_ / "Twice";
  InProcessHost first({.sampleRate = 44100.0, .blockSize = kFrames});
  InProcessHost second({.sampleRate = 44100.0, .blockSize = kFrames});
  ASSERT_TRUE(first.load(plugin)) << first.error();
  ASSERT_TRUE(second.load(plugin)) << second.error();
  first.start();
  second.start();
  Play(first, 10, 0.25f);
  Play(second, 12, 0.5f);
  first.close();
  EXPECT_TRUE(Replacements(data / "messages.log").empty()) << "nothing was there before";
  second.close();

  const std::vector<std::uint8_t> wave = ReadBytes(data / "take.wav");
  ASSERT_EQ(wave.size(), 44u + 12 * kFrames * 2);
  EXPECT_EQ(platform::LoadLittleEndian<std::uint16_t>(wave.data() + 44), 16384) << "the second's";
  const std::vector<Replacement> told = Replacements(data / "messages.log");
  ASSERT_EQ(told.size(), 1u) << ReadText(data / "messages.log");
  EXPECT_EQ(told[0].name, "take.wav");
  EXPECT_TRUE(told[0].meanwhile);
  EXPECT_EQ(told[0].bytes, 44u + 12 * kFrames * 2);
  EXPECT_EQ(told[0].replacedBytes, 44u + 10 * kFrames * 2);
}

// Not a number and the infinities from the host, into a 16-bit and a float recorder: 0 and full
// scale of the format (0.999 of it in 16 bits, 1 in float), every other value as always.
TEST_F(RecorderTakesTest, NonNumbersRecordAsSilenceAndInfinitiesAsFullScale) {
  const std::filesystem::path plugin = Bundle(
      [](PlayThroughParts& p) {
        AddWaveRecorder(p, u"short", u"0");
        AddWaveRecorder(p, u"float", u"1");
      },
      "Odd");
  const std::filesystem::path data = folder_ / "Odd";
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<float> inputs = {0.5f, nan, kInf, -kInf, -0.25f, -nan, 2.0f, -2.0f};
  const std::vector<std::int16_t> shorts = {16384, 0, 32735, -32735, -8192, 0, 32735, -32735};
  const std::vector<float> floats = {0.5f, 0.0f, 1.0f, -1.0f, -0.25f, 0.0f, 2.0f, -2.0f};
  InProcessHost host({.sampleRate = 44100.0, .blockSize = kFrames});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  for (std::int32_t b = 0; b < 4; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    for (std::int32_t i = 0; i < kFrames; ++i) block.inputs[0][i] = inputs[i % inputs.size()];
    host.run(block, {});
  }
  host.close();

  const std::vector<std::uint8_t> recorded16 = ReadBytes(data / "short.wav");
  const std::vector<std::uint8_t> recorded32 = ReadBytes(data / "float.wav");
  ASSERT_EQ(recorded16.size(), 44u + 4 * kFrames * 2);
  ASSERT_EQ(recorded32.size(), 44u + 4 * kFrames * 4);
  for (std::size_t n = 0; n < 4 * kFrames; ++n) {
    const auto sample = static_cast<std::int16_t>(
        platform::LoadLittleEndian<std::uint16_t>(recorded16.data() + 44 + 2 * n));
    ASSERT_EQ(sample, shorts[n % shorts.size()]) << n;
    const auto bits = platform::LoadLittleEndian<std::uint32_t>(recorded32.data() + 44 + 4 * n);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    ASSERT_EQ(value, floats[n % floats.size()]) << n;
    ASSERT_FALSE(std::signbit(value) && value == 0.0f) << n << ": +0 for a non-number";
  }
}

// Take names as long as a folder takes: 80 characters of three bytes each, 244 bytes with ".wav"
// or ".mid", leave no room for the 24 bytes a temporary name adds to them, yet both recorders
// record under them as under any other name. A name longer than the folder takes (258 bytes) is
// refused, saying why, and nothing is written.
TEST_F(RecorderTakesTest, NamesAsLongAsTheFolderTakesRecordAndLongerOnesAreRefused) {
  const std::u16string name(80, u'\u9332');
  const std::string utf8 = platform::Utf16ToUtf8(name);
  ASSERT_EQ(utf8.size(), 240u);
  const std::filesystem::path plugin = Bundle(
      [&](PlayThroughParts& p) {
        AddWaveRecorder(p, name, u"0");
        ModuleRecord& m = p.Add(u"MIDI Recorder", MidiRecorderPins(), u"Recorder");
        p.Store(*m.plugs[0], name);
        p.Wire(p.midiIn, *m.plugs[1]);
      },
      "Long");
  const std::filesystem::path data = folder_ / "Long";
  {
    InProcessHost host({.sampleRate = 44100.0, .blockSize = kFrames});
    ASSERT_TRUE(host.load(plugin)) << host.error();
    host.start();
    Play(host, 20, 0.5f);
    host.close();
  }
  const std::vector<std::uint8_t> wave = ReadBytes(data / (utf8 + ".wav"));
  ASSERT_EQ(wave.size(), 44u + 20 * kFrames * 2);
  EXPECT_EQ(platform::LoadLittleEndian<std::uint16_t>(wave.data() + 44), 16384);
  // A note every 512 frames: 20 events of 4 bytes (deltas of 11 or 12 ms), then the end of track.
  EXPECT_EQ(ReadBytes(data / (utf8 + ".mid")).size(), 22u + 20 * 4 + 4);
  for (const auto& entry : std::filesystem::directory_iterator(data))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();

  const std::u16string tooLong(86, u'\u9332');
  const std::filesystem::path refused =
      Bundle([&](PlayThroughParts& p) { AddWaveRecorder(p, tooLong, u"0"); }, "TooLong");
  {
    InProcessHost host({.sampleRate = 44100.0, .blockSize = kFrames});
    ASSERT_TRUE(host.load(refused)) << host.error();
    host.start();
    Play(host, 4, 0.5f);
    host.close();
  }
  const std::filesystem::path tooLongData = folder_ / "TooLong";
  const std::string log = ReadText(tooLongData / "messages.log");
  EXPECT_NE(log.find("Wave Recorder : File open error : " +
                     (tooLongData / (platform::Utf16ToUtf8(tooLong) + ".wav")).string() +
                     " (File name too long)"),
            std::string::npos)
      << log;
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tooLongData))
    ++entries;
  EXPECT_EQ(entries, 1u) << "messages.log alone";
}

// The data folder removed while both recorders write (a user cleaning up, or another program):
// each says its take was lost with the folder, not that it was kept under a hidden name that is
// gone, and no error of writing; nothing hidden is left in the folder the user makes again.
TEST_F(RecorderTakesTest, ATakeWhoseDataFolderWasRemovedMidwayIsToldLost) {
  const std::filesystem::path plugin = Bundle(BothRecorders, "Removed");
  const std::filesystem::path data = folder_ / "Removed";
  InProcessHost host({.sampleRate = 44100.0, .blockSize = kFrames});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  Play(host, 10, 0.5f);
  std::filesystem::remove_all(data);
  Play(host, 10, 0.5f);
  host.close();
  // Nothing of ours makes the folder again: the user does, and the log gets what waited for it.
  std::filesystem::create_directory(data);
  platform::WaitUntil([&] { return Lines(data / "messages.log").size() >= 2; }, 500,
                      std::chrono::milliseconds(10));

  const std::string log = ReadText(data / "messages.log");
  const std::string lost = "Recorder : This take was lost: the folder " + data.string() +
                           ", which held it, was removed or moved before the take was finished.";
  std::size_t told = 0;
  for (const std::string& line : Lines(data / "messages.log"))
    if (line.ends_with(lost)) ++told;
  EXPECT_EQ(told, 2u) << log;
  for (const char* untrue : {"kept as", "quillon-partial", "Error writing file"})
    EXPECT_EQ(log.find(untrue), std::string::npos) << untrue << "\n" << log;
  for (const auto& entry : std::filesystem::directory_iterator(data))
    EXPECT_EQ(entry.path().filename(), "messages.log");
}

}  // namespace
}  // namespace quillon::test::recorder_takes
