// The offline host: Standard MIDI Files read into frame-stamped messages, damaged ones refused,
// renders of a bundled quillon.so project that repeat exactly, and a project without outputs, or
// one whose engine stays stopped, refused; a render the disk cannot take leaves the earlier output.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

#include "tests/plugin/support/StoppedEngineProjects.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/VstPluginRecord.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/HostProjects.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/MidiFileWriter.h"
#include "tests/support/TempFolder.h"
#include "tools/offline/OfflineArguments.h"
#include "tools/offline/OfflineRender.h"

namespace quillon::test {
namespace {

using tools::TimedMessage;
using Bytes = std::vector<std::uint8_t>;

TEST(StandardMidiFile, TracksMergeInTimeWithRunningStatusTempoAndSysex) {
  // 96 ticks per quarter. At 120 bpm a quarter is 0.5 s = 24000 frames at 48 kHz.
  const Bytes first = {0x00, 0x90, 60,   100,  // tick 0: note on
                       0x60, 62,   90,         // tick 96: running status
                       0x00, 0xFF, 0x51, 3,
                       0x0F, 0x42, 0x40,     // tick 96: 1 000 000 us per quarter (60 bpm)
                       0x60, 0x80, 60,   0,  // tick 192: a quarter at 60 bpm = 48000 frames later
                       0x00, 0xFF, 0x2F, 0x00};
  const Bytes second = {0x81, 0x00, 0xF0, 3, 0x7E, 0x01, 0xF7,  // tick 128 (two-byte number): SysEx
                        0x00, 0xC2, 5};
  std::string error;
  const auto messages =
      tools::ReadStandardMidiFile(MidiFile(1, 96, {first, second}), 48000.0, error);
  ASSERT_TRUE(messages) << error;
  const std::vector<TimedMessage> expected = {
      {0, {0x90, 60, 100}},
      {24000, {0x90, 62, 90}},
      {24000 + 16000, {0xF0, 0x7E, 0x01, 0xF7}},  // 32 ticks at 60 bpm: a third of a second
      {24000 + 16000, {0xC2, 5}},
      {24000 + 48000, {0x80, 60, 0}},
  };
  EXPECT_EQ(*messages, expected);
}

TEST(StandardMidiFile, DamagedFilesAreRefusedWithAReason) {
  const Bytes note = {0x00, 0x90, 60, 100};
  const Bytes good = MidiFile(0, 96, {note});
  Bytes cutShort(good.begin(), good.end() - 1);
  Bytes longTrackLength = good;
  longTrackLength[21] = 0x7F;  // the track length's low byte
  Bytes twoTracksClaimed = good;
  twoTracksClaimed[11] = 2;  // the track count's low byte
  // At 16.8 s per tick each longest delta moves on 2^28 ticks, about 2e14 frames: 50000 of them
  // pass 2^63 frames.
  Bytes beyondAnyFrame = {0x00, 0xFF, 0x51, 3, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 50000; ++i)
    beyondAnyFrame.insert(beyondAnyFrame.end(), {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00});
  beyondAnyFrame.insert(beyondAnyFrame.end(), note.begin(), note.end());
  struct Case {
    const char* name;
    Bytes file;
    const char* reason;
  } cases[] = {
      {"not a MIDI file", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, "no MThd"},
      {"empty", Bytes{}, "past the end"},
      {"cut inside an event", cutShort, "past the end"},
      {"track longer than the file", longTrackLength, "past the end"},
      {"data without status", MidiFile(0, 96, {{0x00, 60, 100}}), "without a status"},
      {"five-byte number", MidiFile(0, 96, {{0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 1}}),
       "longer than 4"},
      {"missing track", twoTracksClaimed, "fewer tracks"},
      {"format 2", MidiFile(2, 96, {note}), "format 2"},
      {"zero division", MidiFile(0, 0, {note}), "division"},
      {"high data byte", MidiFile(0, 96, {{0x00, 0x90, 0xC0, 100}}), "top bit"},
      {"time beyond any frame", MidiFile(0, 1, {beyondAnyFrame}), "later than any frame"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(tools::ReadStandardMidiFile(c.file, 44100.0, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(WavFile, HeaderDescribesFloatSamples) {
  tools::WavData wav{2, 48000, {0.5f, -0.5f, 1.0f, 0.0f}};
  const Bytes bytes = tools::WavBytes(wav);
  ASSERT_EQ(bytes.size(), 44u + 16u);
  auto u32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &bytes[at], 4);
    return v;
  };
  auto u16 = [&](std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, &bytes[at], 2);
    return v;
  };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32(4), 36u + 16u);
  EXPECT_EQ(u16(20), 3) << "IEEE float";
  EXPECT_EQ(u16(22), 2);
  EXPECT_EQ(u32(24), 48000u);
  EXPECT_EQ(u32(28), 48000u * 8u);
  EXPECT_EQ(u16(32), 8);
  EXPECT_EQ(u16(34), 32);
  EXPECT_EQ(u32(40), 16u);
  float third;
  std::memcpy(&third, &bytes[52], 4);
  EXPECT_EQ(third, 1.0f);
}

TEST(OfflineHost, RendersRepeatExactlyAndCarryTheInputThrough) {
  TempFolder folder;
  tools::RenderOptions options;
  options.plugin = BundleForTest(QUILLON_PLUGIN, WriteHostProject(), folder.Path(), "Thru.so");
  options.sampleRate = 48000;
  options.blockSize = 333;  // not a divisor of the length: the last block is short
  options.seconds = 0.25;
  options.inputToneHz = 1000;
  options.midi = tools::NotesToMessages({{0.01, 0.1, 60, 100, 0}}, options.sampleRate);
  std::string error;
  const auto first = tools::Render(options, error);
  ASSERT_TRUE(first) << error;
  const auto second = tools::Render(options, error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(first->samples, second->samples);
  ASSERT_EQ(first->channels, 2);
  ASSERT_EQ(first->Frames(), 12000);
  for (std::int64_t j : {0, 1, 12, 5000, 11999}) {
    const float tone =
        0.25f *
        static_cast<float>(std::sin(2.0 * M_PI * 1000.0 / 48000.0 * static_cast<double>(j)));
    EXPECT_FLOAT_EQ(first->samples[static_cast<std::size_t>(2 * j)], tone) << j;
    EXPECT_FLOAT_EQ(first->samples[static_cast<std::size_t>(2 * j + 1)], tone) << j;
  }
  options.plugin = folder.Path() / "missing.so";
  EXPECT_FALSE(tools::Render(options, error));
  EXPECT_FALSE(error.empty());
}

// A project that wires no audio out is named, and nothing is written: an empty file would pass for
// a render.
TEST(OfflineHost, AProjectWithoutOutputsIsRefusedAndNothingIsWritten) {
  TempFolder folder;
  HostProjectOptions project;
  project.channels = 0;
  const auto plugin =
      BundleForTest(QUILLON_PLUGIN, WriteHostProject(project), folder.Path(), "Silent.so");
  const auto wav = folder / "out.wav";
  const ProgramRun run =
      RunCollecting({QUILLON_OFFLINE, plugin.string(), wav.string(), "--note", "0,0.5,60"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("quillon_offline: " + plugin.string() +
                            ": the project has no outputs (no audio output of its top structure "
                            "is wired), so there is nothing to render\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Rendered"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(wav));
}

// A bundle whose engine stays stopped plays only silence, which would pass for a render: the
// offline host says what the engine says, exits non-zero and writes nothing. The plug-in itself,
// started by a host, says the same on standard error, in one line.
TEST(OfflineHost, ABundleWhoseEngineStaysStoppedIsRefusedWithTheEnginesMessage) {
  TempFolder folder;
  for (const StoppedEngineProject& p : StoppedEngineProjects()) {
    SCOPED_TRACE(p.name);
    const auto plugin = BundleForTest(QUILLON_PLUGIN, p.bytes, folder.Path(), p.name + ".so");
    const auto wav = folder / (p.name + ".wav");
    const ProgramRun run =
        RunCollecting({QUILLON_OFFLINE, plugin.string(), wav.string(), "--note", "0,0.5,60"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(
        run.output.find("quillon_offline: " + plugin.string() +
                        ": its project does not play: " + p.says + kStoppedEngineAdvice + "\n"),
        std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("Rendered"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(wav));

    InProcessHost host;
    ASSERT_TRUE(host.load(plugin)) << host.error();
    testing::internal::CaptureStderr();
    host.start();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(p.says + kStoppedEngineAdvice + "\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("\n\n"), std::string::npos) << "one line, as in the log: " << said;
    host.close();
  }
}

// The disk fills while the render is written (the tool may grow no file past 20,480 bytes, as on a
// full disk; a render of 2 s of stereo floats is 705,644 bytes): the tool says it could not write
// and exits non-zero, the earlier output is there byte for byte, and nothing is left beside it.
TEST(OfflineHost, AFullDiskKeepsTheEarlierOutputAndLeavesNothingPartial) {
  namespace fs = std::filesystem;
  TempFolder folder, said;
  const auto plugin = BundleForTest(QUILLON_PLUGIN, WriteHostProject(), folder.Path(), "Thru.so");
  const auto wav = folder / "out.wav";
  Bytes earlier(20000);
  for (std::size_t i = 0; i < earlier.size(); ++i) earlier[i] = static_cast<std::uint8_t>(i * 7);
  WriteFileBytes(wav, earlier);
  const auto entries = [&] {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
      names.insert(entry.path().filename().string());
    names.erase("Thru");  // the plug-in's data folder, which its start may make
    return names;
  };
  const std::set<std::string> before = entries();
  const auto output = said / "output.txt";
  ForkedChild full([&] {
    LimitFileSize(20480);
    const ProgramRun run =
        RunCollecting({QUILLON_OFFLINE, plugin.string(), wav.string(), "--note", "0,1,60"});
    std::ofstream(output) << run.output;
    std::_Exit(run.status);
  });
  ASSERT_TRUE(full.Started());
  const std::optional<int> status = full.Wait(std::chrono::seconds(120));
  ASSERT_TRUE(status && WIFEXITED(*status)) << status.value_or(-1);
  EXPECT_EQ(WEXITSTATUS(*status), 1);
  std::ifstream in(output);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("quillon_offline: cannot write " + wav.string() + ": "), std::string::npos)
      << text;
  EXPECT_EQ(text.find("Rendered"), std::string::npos) << text;
  EXPECT_EQ(ReadFileBytes(wav), earlier);
  EXPECT_EQ(entries(), before);

  // With room, the render takes the name whole.
  const ProgramRun run =
      RunCollecting({QUILLON_OFFLINE, plugin.string(), wav.string(), "--note", "0,1,60"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(fs::file_size(wav), 44u + 2u * 44100u * 2u * 4u);
  EXPECT_EQ(entries(), before);
}

TEST(OfflineArguments, BadArgumentsAreRefusedBeforeAnyWorkWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* reason;  // a part of the one-line error
  };
  const Case cases[] = {
      {{"p.so"}, "expected PLUGIN and OUT.wav"},
      {{"--seconds", "2", "out.wav"}, "expected PLUGIN and OUT.wav"},
      {{"p.so", "o.wav", "--note", "0,0.5,200"}, "NOTE must be 0 to 127"},
      {{"p.so", "o.wav", "--note", "0,0.5,-1"}, "NOTE must be 0 to 127"},
      {{"p.so", "o.wav", "--note", "0,0.5,60,0"}, "VELOCITY must be 1 to 127"},
      {{"p.so", "o.wav", "--note", "0,0,60"}, "LENGTH above 0"},
      {{"p.so", "o.wav", "--note", "0,0.5"}, "expected START,LENGTH,NOTE"},
      {{"p.so", "o.wav", "--note", "0,0.5,60x"}, "expected START,LENGTH,NOTE"},
      {{"p.so", "o.wav", "--rate", "44k"}, "--rate 44k: expected a sample rate"},
      {{"p.so", "o.wav", "--rate", "100"}, "--rate 100: expected a sample rate"},
      {{"p.so", "o.wav", "--rate", "7999"}, "--rate 7999: expected a sample rate from 8000"},
      {{"p.so", "o.wav", "--rate", "768001"}, "--rate 768001: expected a sample rate"},
      {{"p.so", "o.wav", "--block", "0"}, "--block 0"},
      {{"p.so", "o.wav", "--seconds", "nan"}, "--seconds nan"},
      {{"p.so", "o.wav", "--seconds", "4000"}, "--seconds 4000"},
      {{"p.so", "o.wav", "--seconds"}, "--seconds needs a value"},
      {{"p.so", "o.wav", "--loud", "1"}, "unknown flag --loud"},
      {{"p.so", "o.wav", "--bogus"}, "unknown flag --bogus (see --help)"},
      // A render without a frame would pass for one.
      {{"p.so", "o.wav", "--seconds", "1e-9"},
       "--seconds 1e-09: shorter than one frame at 44100 Hz, so nothing would be rendered"},
      {{"p.so", "o.wav", "--seconds", "0.00005", "--rate", "8000"},
       "--seconds 5e-05: shorter than one frame at 8000 Hz"},
      // A note that would never be heard, whichever flag comes first.
      {{"p.so", "o.wav", "--note", "3,1,60", "--seconds", "2"},
       "--note 3,1,60: starts at or after the end of the render (--seconds 2), so it would not "
       "be heard"},
      {{"p.so", "o.wav", "--seconds", "0.25", "--note", "0,1,60", "--note", "0.25,1,62"},
       "--note 0.25,1,62: starts at or after the end of the render (--seconds 0.25)"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(tools::ParseOfflineArguments(c.args, error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  const auto good = tools::ParseOfflineArguments(
      {"p.so", "o.wav", "--rate", "48000", "--note", "0.5,1,127,1", "--note", "0,2,0"}, error);
  ASSERT_TRUE(good) << error;
  EXPECT_EQ(good->options.sampleRate, 48000.0);
  ASSERT_EQ(good->notes.size(), 2u);
  EXPECT_EQ(good->notes[0].note, 127);
  EXPECT_EQ(good->notes[0].velocity, 1);
  EXPECT_EQ(good->notes[1].velocity, 100);
  EXPECT_TRUE(tools::ParseOfflineArguments({"--help"}, error)->help);
  // A note that starts before the end and runs past it is heard, and kept.
  EXPECT_TRUE(tools::ParseOfflineArguments({"p.so", "o.wav", "--note", "1.99,1,60"}, error))
      << error;
  // Most of a frame rounds to one.
  EXPECT_TRUE(tools::ParseOfflineArguments(
      {"p.so", "o.wav", "--rate", "8000", "--seconds", "0.0001"}, error))
      << error;
}

// The output may not be the plug-in or the MIDI file the render reads, by the same name or through
// a link: refused with the reason before anything renders, and the file stays byte for byte. A
// render shorter than a frame writes nothing either.
TEST(OfflineArguments, AnOutputThatIsAnInputIsRefusedAndTheInputStays) {
  namespace fs = std::filesystem;
  TempFolder folder;
  const auto plugin = BundleForTest(QUILLON_PLUGIN, WriteHostProject(), folder.Path(), "Thru.so");
  const auto midi = folder / "song.mid";
  WriteFileBytes(midi, MidiFile(0, 96, {{0x00, 0x90, 60, 100}}));
  fs::create_symlink(plugin, folder / "link.wav");
  fs::create_hard_link(plugin, folder / "hard.wav");
  const Bytes pluginBytes = ReadFileBytes(plugin), midiBytes = ReadFileBytes(midi);
  struct Case {
    fs::path output;
    std::string is;
  };
  const Case cases[] = {
      {plugin, "the plug-in " + plugin.string()},
      {folder / "link.wav", "the plug-in " + plugin.string()},
      {folder / "hard.wav", "the plug-in " + plugin.string()},
      {midi, "the MIDI file " + midi.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.string());
    const ProgramRun run = RunCollecting(
        {QUILLON_OFFLINE, plugin.string(), c.output.string(), "--midi", midi.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "quillon_offline: cannot write the output: " + c.output.string() +
                              " is " + c.is + " (the same file), which writing it would lose\n");
  }
  // Once at the end: a file written over stays changed.
  EXPECT_EQ(ReadFileBytes(plugin), pluginBytes);
  EXPECT_EQ(ReadFileBytes(midi), midiBytes);
  const auto wav = folder / "out.wav";
  const ProgramRun tiny =
      RunCollecting({QUILLON_OFFLINE, plugin.string(), wav.string(), "--seconds", "1e-9"});
  EXPECT_EQ(tiny.status, 2);
  EXPECT_NE(tiny.output.find("shorter than one frame"), std::string::npos) << tiny.output;
  EXPECT_FALSE(fs::exists(wav));
}

TEST(OfflineArguments, AnOutputThatCannotBeWrittenIsNamedBeforeRendering) {
  TempFolder folder;
  EXPECT_EQ(tools::OutputProblem(folder / "out.wav"), "");
  EXPECT_NE(tools::OutputProblem(folder.Path()).find("is a folder"), std::string::npos);
  EXPECT_NE(tools::OutputProblem(folder / "missing" / "out.wav").find("does not exist"),
            std::string::npos);
  // The tool itself: a missing folder and a note out of range both end it before it loads the
  // plug-in (which does not exist either) and leave no file behind.
  const std::filesystem::path missing = folder / "missing.so";
  EXPECT_EQ(RunWithEmptyEnvironment(
                {QUILLON_OFFLINE, missing.string(), (folder / "none" / "o.wav").string()}),
            1);
  EXPECT_EQ(RunWithEmptyEnvironment({QUILLON_OFFLINE, missing.string(), (folder / "o.wav").string(),
                                     "--note", "0,1,200"}),
            2);
  EXPECT_FALSE(std::filesystem::exists(folder / "o.wav"));
  EXPECT_EQ(RunWithEmptyEnvironment({QUILLON_OFFLINE, "--help"}), 0);
}

}  // namespace
}  // namespace quillon::test
