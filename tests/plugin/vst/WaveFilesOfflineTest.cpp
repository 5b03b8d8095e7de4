// WAV files through quillon.so in the offline host, which renders as fast as it can and tells the
// plug-in so: every frame of 30-second files reaches the host in order, whatever the sample
// format, the number of players and the pitch; a 30-second stereo recording reads back in
// Python's wave module exactly as played. A link planted in the data folder under a recorder's
// file name is refused, and the file it points to stays as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/RiffFiles.h"
#include "tests/support/TempFolder.h"
#include "tools/offline/OfflineRender.h"
#include "tests/support/TextFiles.h"

namespace quillon::test::wave_offline {
namespace {

constexpr std::int32_t kRate = 44100;

// Sample k of channel c as the file's format holds it, and the value the documented conversion
// gives (x 2^-15, x 2^-23, or the float itself): a triangle that never repeats a neighbour and
// stays clear of 0, so a lost, repeated or moved frame shows in any sum of players.
struct FileSamples {
  std::int32_t bits;
  std::int32_t channels;
  std::int32_t frames;

  double Value(std::int32_t k, std::int32_t c) const {
    const std::int32_t t = (k * 7 + c * 5000) % 58000;
    const std::int32_t ramp = 1000 + (t < 29000 ? t : 58000 - t);
    if (bits == 16) return ramp / 32768.0;
    if (bits == 24) return (ramp * 256 + k % 251) / 8388608.0;
    return static_cast<float>(ramp / 32768.0 + 1e-7 * (k % 97));
  }
  RiffBytes Bytes() const {
    RiffBytes bytes;
    for (std::int32_t k = 0; k < frames; ++k)
      for (std::int32_t c = 0; c < channels; ++c) {
        const double v = Value(k, c);
        if (bits == 32) {
          const float f = static_cast<float>(v);
          const auto* p = reinterpret_cast<const std::uint8_t*>(&f);
          bytes.insert(bytes.end(), p, p + 4);
          continue;
        }
        const auto scaled =
            static_cast<std::int32_t>(std::lround(v * (bits == 16 ? 32768 : 8388608)));
        for (std::int32_t b = 0; b < bits / 8; ++b)
          bytes.push_back(static_cast<std::uint8_t>(scaled >> (8 * b)));
      }
    return WavFile(bits == 32 ? 3 : 1, static_cast<std::uint16_t>(channels), kRate,
                   static_cast<std::uint16_t>(bits), bytes);
  }
};

class WaveFilesOfflineTest : public PlayThroughTest {};

// Each player's left output goes to the host's right output and its right output to the host's
// left one (through "Thru", whose input the silent host input adds nothing to). At 5 V output n
// is frame n + 1 at half scale, exactly; at 6 V it is frame 2(n + 1), to within the drift of a
// step that 6 V (0.6 in single precision) makes a little over 2 (a fifth of a frame in 15 s),
// far less than the two frames' difference a lost frame would make. The long files run once
// each.
TEST_F(WaveFilesOfflineTest, EveryFrameOfLongFilesReachesTheHostInOrder) {
  const struct {
    const char* name;
    FileSamples file;
    std::int32_t players;
    const char16_t* pitch;
  } cases[] = {
      {"16-bit stereo, 32 players, 30 s", {16, 2, 30 * kRate}, 32, u"5"},
      {"24-bit mono, 1 player an octave up, 30 s", {24, 1, 30 * kRate}, 1, u"6"},
      {"float stereo, 1 player, 30 s", {32, 2, 30 * kRate}, 1, u"5"},
      {"16-bit mono, 1 player an octave up", {16, 1, 4 * kRate}, 1, u"6"},
      {"24-bit stereo, 32 players", {24, 2, 4 * kRate}, 32, u"5"},
      {"float mono, 32 players an octave up", {32, 1, 4 * kRate}, 32, u"6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "Case" + std::to_string(&c - cases);
    auto players = [&c](PlayThroughParts& p) {
      for (std::int32_t i = 0; i < c.players; ++i) {
        ModuleRecord& m = p.Add(u"Wave Player", WavePlayerPins(), u"Player");
        p.Store(*m.plugs[1], c.pitch);
        p.Store(*m.plugs[4], u"long.wav");
        p.Wire(*m.plugs[2], *p.after.plugs[0]);
        p.Wire(*m.plugs[3], *p.thru.plugs[0]);
      }
    };
    tools::RenderOptions options;
    options.plugin = Bundle(players, name);
    std::filesystem::create_directories(folder_ / name);
    WriteFileBytes(folder_ / name / "long.wav", c.file.Bytes());
    const std::int32_t step = std::u16string(c.pitch) == u"6" ? 2 : 1;
    // At 6 V the last frames' taps reach past the data's end, into silence.
    const std::int32_t heard = c.file.frames / step - (step == 1 ? 1 : 8);
    options.seconds = (heard + 1000.0) / kRate;
    std::string error;
    const auto rendered = tools::Render(options, error);
    ASSERT_TRUE(rendered) << error;
    ASSERT_EQ(rendered->channels, 2);
    ASSERT_GE(static_cast<std::int64_t>(rendered->samples.size()), 2LL * heard);
    // A frame of the triangle moves by 7 of 32768 at full scale.
    const double tolerance = c.players * (step == 1 ? 1e-6 : 0.5 * 7.0 / 32768.0);
    for (std::int32_t n = 0; n < heard; ++n) {
      const std::int32_t k = step * (n + 1);
      const double left = c.players * 0.5 * c.file.Value(k, 0);
      const double right = c.players * 0.5 * c.file.Value(k, c.file.channels - 1);
      ASSERT_NEAR(rendered->samples[2 * n + 1], left, tolerance) << n;
      ASSERT_NEAR(rendered->samples[2 * n], right, tolerance) << n;
    }
    EXPECT_EQ(ReadText(folder_ / name / "messages.log").find("did not keep up"), std::string::npos);
  }
}

// Python's wave module reads 16-bit frames of either channel count back.
std::vector<std::int32_t> ReadWithPythonWave(const std::filesystem::path& file,
                                             std::vector<std::int64_t>& fields) {
  const std::string command =
      "python3 -c \"import sys, wave, struct\n"
      "w = wave.open(sys.argv[1], 'rb')\n"
      "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"
      "d = w.readframes(w.getnframes())\n"
      "sys.stdout.write(' '.join(map(str, struct.unpack('<%dh' % (len(d) // 2), d))))\" '" +
      file.string() + "'";
  std::vector<std::int32_t> samples;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return samples;
  std::string text;
  char buffer[1 << 16];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  pclose(pipe);
  std::istringstream lines(text);
  std::string header;
  std::getline(lines, header);
  std::istringstream values(header);
  for (std::int64_t v; values >> v;) fields.push_back(v);
  for (std::int32_t v; lines >> v;) samples.push_back(v);
  return samples;
}

// The host's input tone (441 Hz at 0.25) straight into "Left (Mono)" and through "Thru" into
// "Right": 30 seconds of stereo rendered faster than real time, every frame in its place.
TEST_F(WaveFilesOfflineTest, AThirtySecondStereoRecordingReadsBackExactly) {
  constexpr std::int64_t kFrames = 30LL * kRate;
  auto recorder = [](PlayThroughParts& p) {
    ModuleRecord& m = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
    p.Store(*m.plugs[2], u"take");
    p.Store(*m.plugs[4], u"30");
    p.Wire(p.audioIn, *m.plugs[0]);
    p.Wire(*p.thru.plugs[1], *m.plugs[1]);
  };
  tools::RenderOptions options;
  options.plugin = Bundle(recorder, "Long");
  options.seconds = 31.0;
  options.inputToneHz = 441.0;
  std::string error;
  ASSERT_TRUE(tools::Render(options, error)) << error;
  std::vector<std::int64_t> fields;
  const std::vector<std::int32_t> samples =
      ReadWithPythonWave(folder_ / "Long" / "take.wav", fields);
  EXPECT_EQ(fields, (std::vector<std::int64_t>{2, 2, kRate, kFrames}));
  ASSERT_EQ(static_cast<std::int64_t>(samples.size()), 2 * kFrames);
  for (std::int64_t n = 0; n < kFrames; ++n) {
    const double x = 0.25f * static_cast<float>(std::sin(2.0 * M_PI * 441.0 / kRate * n));
    const auto expected = static_cast<std::int32_t>(std::nearbyint(x * 32768.0));
    ASSERT_EQ(samples[2 * n], expected) << n;
    ASSERT_EQ(samples[2 * n + 1], expected) << n;
  }
}

// Links to a file outside the data folder, planted under the names the recorders write: each
// recorder refuses its file, and the outside file keeps its bytes.
TEST_F(WaveFilesOfflineTest, ALinkPlantedUnderARecordersNameIsRefused) {
  const struct {
    const char* name;
    const char16_t* type;
    std::vector<PinLayout> pins;
    std::int32_t fileNamePin;
    const char* fileName;
  } cases[] = {
      {"Wave", u"Wave Recorder", WaveRecorderPins(), 2, "take.wav"},
      {"Midi", u"MIDI Recorder", MidiRecorderPins(), 0, "take.mid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = [&c](PlayThroughParts& p) {
      ModuleRecord& m = p.Add(c.type, c.pins, u"Recorder");
      p.Store(*m.plugs[c.fileNamePin], u"take");
      if (std::string(c.name) == "Wave")
        p.Wire(p.audioIn, *m.plugs[0]);
      else
        p.Wire(p.midiIn, *m.plugs[1]);
    };
    tools::RenderOptions options;
    options.plugin = Bundle(recorder, c.name);
    options.seconds = 0.5;
    const std::filesystem::path data = folder_ / c.name;
    std::filesystem::create_directories(data);
    const std::filesystem::path outside = folder_ / (std::string(c.name) + "-outside.txt");
    WriteFileBytes(outside, {'k', 'e', 'e', 'p'});
    std::filesystem::create_symlink(outside, data / c.fileName);
    std::string error;
    ASSERT_TRUE(tools::Render(options, error)) << error;
    EXPECT_EQ(ReadText(outside), "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(data / c.fileName));
    // Nothing was written in the link's place, nor left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(data))
      EXPECT_TRUE(entry.path().filename() == c.fileName ||
                  entry.path().filename() == "messages.log")
          << entry.path();
  }
}

}  // namespace
}  // namespace quillon::test::wave_offline
