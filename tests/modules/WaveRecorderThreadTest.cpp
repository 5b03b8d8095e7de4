// "Wave Recorder" and "Audio Out" on the module bench: the header's bytes, the 16-bit samples,
// recordings of a set length or until the engine stops, where a project's file name may put the
// file, a folder that cannot be written, and no disk write on the audio thread. The polling
// worker writes the file on its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/text/FourCC.h"
#include "modules/samples/WaveFileHeader.h"
#include "modules/samples/ug_wave_out.h"
#include "platform/text/TextCodec.h"
#include "platform/threads/PollingWorker.h"
#include "platform/threads/TakeEnds.h"
#include "tests/modules/GuiTexts.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/HexBytes.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModuleBench.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadIo.h"

namespace quillon::test {
namespace {
namespace wave_recorder_test {

// "Wave Recorder" pins.
constexpr std::int32_t kLeft = 0, kRight = 1, kFileName = 2, kFormat = 3, kTimeLimit = 4;
// "Audio Out" pins beyond the first three.
constexpr std::int32_t kMode = 3, kSampleTime = 4, kReportStats = 6;
constexpr float kRate = 44100.0f;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int64_t Le(const Bytes& b, std::size_t at, int bytes) {
  std::int64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= static_cast<std::int64_t>(b[at + i]) << (8 * i);
  return v;
}

struct Recorder {
  Recorder(const TempFolder& data, std::map<std::int32_t, std::string> fixed, bool stereo,
           std::u16string_view type = u"Wave Recorder")
      : bench(MakeModuleWithPlugs(type), Options(std::move(fixed), stereo)) {
    bench.Shell().SetDataFolder(platform::Utf8ToUtf16(data.Path().string() + "/"));
  }
  static ModuleBench::Options Options(std::map<std::int32_t, std::string> fixed, bool stereo) {
    if (!stereo) fixed[kRight] = "0";  // fed by the default setter alone: no real connection
    return {.sampleRate = kRate, .fixedInputs = std::move(fixed)};
  }
  std::vector<std::u16string> Boxes() { return TextsOf(bench.GuiMessages(), MakeFourCC("mbox")); }
  // The take ends on its own worker, as the instance's close waits for it.
  void Close() {
    bench.Module().Close();
    platform::take_ends::WaitFor(static_cast<const IQnShellDsp*>(&bench.Shell()));
  }
  ModuleBench bench;
};

Bytes Header(std::int32_t channels, std::int32_t bits, float rate, std::int64_t frames) {
  const auto h = WaveFileHeader(channels, bits, rate, frames);
  return {h.begin(), h.end()};
}

TEST(WaveRecorderThreadTest, HeadersHaveTheirExactBytes) {
  EXPECT_EQ(Header(1, 16, 44100.9f, 3), ParseHexBytes(R"(
      "RIFF" 2A 00 00 00 "WAVE" "fmt " 10 00 00 00  01 00  01 00  44 AC 00 00  88 58 01 00  02 00  10 00
      "data" 06 00 00 00)"));
  EXPECT_EQ(Header(2, 32, 48000.0f, 5), ParseHexBytes(R"(
      "RIFF" 4C 00 00 00 "WAVE" "fmt " 10 00 00 00  03 00  02 00  80 BB 00 00  00 DC 05 00  08 00  20 00
      "data" 28 00 00 00)"));
  EXPECT_EQ(Le(Header(2, 32, 48000.0f, std::int64_t{1} << 31), 4, 4),
            0xFFFFFFFF);  // 16 GiB of frames
}

TEST(WaveRecorderThreadTest, SixteenBitSamplesAreClampedScaledAndRoundedToEven) {
  const std::pair<float, std::int16_t> cases[] = {
      {1.0f, 32735},     {-1.0f, -32735},     {0.5f, 16384},     {7.0f, 32735},
      {-7.0f, -32735},   {0.0f, 0},           {0.5f / 32768, 0}, {1.5f / 32768, 2},
      {2.5f / 32768, 2}, {-2.5f / 32768, -2}, {0.25f, 8192}};
  for (const auto& [x, expected] : cases) EXPECT_EQ(WaveSample16(x), expected) << x;
}

// A set length records exactly that many frames; the samples are the input's, and the disk is
// written by the worker, not by the thread that plays (this one).
TEST(WaveRecorderThreadTest, ASetLengthRecordsThatManyFramesWrittenByTheWorker) {
  TempFolder data;
  Recorder r(data, {{kFileName, "take"}, {kFormat, "0"}, {kTimeLimit, "4"}}, false);
  std::vector<float> ramp;
  for (int n = 0; n < 180000; ++n)
    ramp.push_back(static_cast<float>(((n * 37) % 2001 - 1000) / 1000.0));
  r.bench.SetStreaming(kLeft, ramp);
  r.bench.Run(96);
  const std::int64_t before = ThisThreadIo().written;
  r.bench.Run(180000 - 96);
  EXPECT_LT(ThisThreadIo().written - before, 4096) << "the audio thread wrote to disk";
  r.Close();
  const Bytes file = ReadBytes(data / "take.wav");
  constexpr std::int64_t kFrames = 4 * 44100;
  ASSERT_EQ(file.size(), 44u + 2 * kFrames);
  EXPECT_EQ(Le(file, 40, 4), 2 * kFrames);
  EXPECT_EQ(Le(file, 4, 4), 2 * kFrames + 36);
  EXPECT_EQ(Le(file, 22, 2), 1);
  for (std::int64_t n = 0; n < kFrames; ++n)
    ASSERT_EQ(static_cast<std::int16_t>(Le(file, 44 + 2 * n, 2)), WaveSample16(ramp[n])) << n;
  EXPECT_TRUE(r.Boxes().empty());
}

// Without a length the engine's stop (Close) ends the file; "Right" connected records stereo.
TEST(WaveRecorderThreadTest, WithoutALengthTheStopEndsAStereoFloatFile) {
  TempFolder data;
  Recorder r(data, {{kFileName, "float.wav"}, {kFormat, "1"}, {kTimeLimit, "0"}}, true);
  std::vector<float> left, right;
  for (int n = 0; n < 1000; ++n) left.push_back(n * 0.001f), right.push_back(-n * 0.5f);
  r.bench.SetStreaming(kLeft, left);
  r.bench.SetStreaming(kRight, right);
  r.bench.Run(1000);
  r.Close();
  const Bytes file = ReadBytes(data / "float.wav");
  ASSERT_EQ(file.size(), 44u + 8 * 1000);
  EXPECT_EQ(Le(file, 20, 2), 3);
  EXPECT_EQ(Le(file, 22, 2), 2);
  EXPECT_EQ(Le(file, 32, 2), 8);
  EXPECT_EQ(Le(file, 34, 2), 32);
  EXPECT_EQ(Le(file, 40, 4), 8000);
  for (int n = 0; n < 1000; ++n) {
    float l, rr;
    std::memcpy(&l, file.data() + 44 + 8 * n, 4);
    std::memcpy(&rr, file.data() + 48 + 8 * n, 4);
    ASSERT_EQ(l, left[n]);
    ASSERT_EQ(rr, right[n]);
  }
}

// Holds the worker inside a poll until released, so that the recorder's ring cannot drain.
class WorkerStall final : public platform::PollingWorker::Client {
 public:
  bool Poll() override {
    entered.store(true);
    while (!released.load()) std::this_thread::yield();
    return false;
  }
  std::atomic<bool> entered{false}, released{false};
};

// 1000000 stereo float frames (8 MB, more than twice the ring's 10 s) while the take's worker is
// held from the first frame on, as a slow disk would hold it. In real time the frames that found the ring full are silence in their own places, so
// that every frame after them keeps its time and the file its length, and Close tells how many;
// offline the block writes the ring to the file itself and every frame is there.
TEST(WaveRecorderThreadTest, AStalledWorkerNeverSplicesTheRecording) {
  constexpr std::int32_t kFrames = 1000000;
  std::vector<float> left, right;
  for (std::int32_t n = 0; n < kFrames; ++n)
    left.push_back(1.0f + n * 1e-6f), right.push_back(-1.0f - n * 1e-6f);
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "real time");
    TempFolder data;
    Recorder r(data, {{kFileName, "take"}, {kFormat, "1"}, {kTimeLimit, "0"}}, true);
    r.bench.Shell().offline = offline;
    r.bench.SetStreaming(kLeft, left);
    r.bench.SetStreaming(kRight, right);
    r.bench.Run(1);
    platform::PollingWorker& worker = dynamic_cast<ug_wave_out&>(r.bench.Module()).Take()->Worker();
    WorkerStall stall;
    worker.Add(&stall);
    while (!stall.entered.load()) std::this_thread::yield();
    r.bench.Run(kFrames - 1);
    stall.released.store(true);
    worker.Remove(&stall);
    ScopedMessageBoxRecorder boxes;
    r.Close();
    const Bytes file = ReadBytes(data / "take.wav");
    ASSERT_EQ(file.size(), 44u + 8u * kFrames);
    EXPECT_EQ(Le(file, 40, 4), 8 * kFrames);
    std::int32_t silent = 0;
    for (std::int32_t n = 0; n < kFrames; ++n) {
      float l, rr;
      std::memcpy(&l, file.data() + 44 + 8 * n, 4);
      std::memcpy(&rr, file.data() + 48 + 8 * n, 4);
      if (l == 0.0f && rr == 0.0f && !offline) {
        ++silent;
        continue;
      }
      ASSERT_EQ(l, left[n]) << n;
      ASSERT_EQ(rr, right[n]) << n;
    }
    if (offline) {
      EXPECT_TRUE(boxes->Texts().empty());
    } else {
      EXPECT_GT(silent, 0);
      EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{
                                    u"Wave Recorder : The file " +
                                    platform::Utf8ToUtf16((data / "take.wav").string()) +
                                    u" holds " + platform::Utf8ToUtf16(std::to_string(silent)) +
                                    u" frames of silence where the sound came faster "
                                    u"than the disk took it."});
    }
  }
}

// "No Audio" keeps the file with its header and no data; "Speaker" records nothing either.
TEST(WaveRecorderThreadTest, AudioOutModesOtherThanFileRecordNothing) {
  for (const char* mode : {"2", "1"}) {
    SCOPED_TRACE(mode);
    TempFolder data;
    Recorder r(data, {{kFileName, "Wavefile"}, {kMode, mode}, {kSampleTime, "0"}}, false,
               u"Audio Out");
    r.bench.SetStreaming(kLeft, std::vector<float>(500, 0.5f));
    r.bench.Run(500);
    r.Close();
    const Bytes file = ReadBytes(data / "Wavefile.wav");
    ASSERT_EQ(file.size(), 44u);
    EXPECT_EQ(Le(file, 40, 4), 0);
    EXPECT_TRUE(r.Boxes().empty());
  }
}

// "Report Stats" in "No Audio" mode: 10 s of sound rendered while a fake clock moved 2 s is an
// efficiency of 500; a clock that did not move gives a number, not a division by zero.
double gFakeSeconds = 0.0;

TEST(WaveRecorderThreadTest, StatisticsTellTheSoundRenderedAgainstTheWallClock) {
  const struct {
    double took;
    const char16_t* text;
  } cases[] = {
      {2.0, u"Audio Out : 10 seconds of sound rendered in 2s.  Efficiency = 500\n"},
      {0.0, u"Audio Out : 10 seconds of sound rendered in 0s.  Efficiency = 1e+09\n"},
  };
  ug_wave_out::SetStatsClock([] { return gFakeSeconds; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.took);
    TempFolder data;
    gFakeSeconds = 1000.0;
    Recorder r(data, {{kFileName, "stats"}, {kMode, "2"}, {kSampleTime, "0"}, {kReportStats, "1"}},
               false, u"Audio Out");
    r.bench.Run(441000);
    gFakeSeconds += c.took;
    ScopedMessageBoxRecorder boxes;
    r.Close();
    EXPECT_EQ(boxes->Texts(), std::vector<std::u16string>{c.text});
  }
  ug_wave_out::SetStatsClock(nullptr);
}

// The format is read at start: a change while running asks for a restart and changes nothing.
TEST(WaveRecorderThreadTest, AFormatChangeWaitsForARestart) {
  TempFolder data;
  Recorder r(data, {{kFileName, "f"}, {kTimeLimit, "0"}}, false);
  r.bench.SetValueText(kFormat, "1", 300);
  r.bench.Run(500);
  r.Close();
  EXPECT_EQ(r.Boxes(), std::vector<std::u16string>{
                           u"Wave Recorder : For change to take effect, Restart sound"});
  const Bytes file = ReadBytes(data / "f.wav");
  ASSERT_EQ(file.size(), 44u + 2 * 500);
  EXPECT_EQ(Le(file, 34, 2), 16);
}

// Whatever the project names, the file is a .wav file inside the data folder.
TEST(WaveRecorderThreadTest, FileNamesStayInsideTheDataFolderAsWavFiles) {
  TempFolder root;
  const std::filesystem::path elsewhere = root / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  const struct {
    std::string stored;
    std::string written;
  } cases[] = {
      {"take.WAV", "take.WAV"},
      {"../escape.wav", "escape.wav"},
      {(elsewhere / "absolute.wav").string(), "absolute.wav"},
      {"sub\\windows", "windows.wav"},
      {"plugin.so", "plugin.so.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    TempFolder data;
    Recorder r(data, {{kFileName, c.stored}, {kTimeLimit, "0"}}, false);
    r.bench.Run(96);
    r.Close();
    EXPECT_EQ(ReadBytes(data / c.written).size(), 44u + 2 * 96);
    EXPECT_TRUE(r.Boxes().empty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
  EXPECT_FALSE(std::filesystem::exists(root / "escape.wav"));
}

// A folder that cannot be written: the message, the engine asked to stop, nothing recorded.
TEST(WaveRecorderThreadTest, AFileThatCannotBeCreatedIsReportedAndStopsTheEngine) {
  TempFolder root;
  WriteFileBytes(root / "file", {1});  // a data folder inside a file can never be made
  const std::filesystem::path data = root / "file" / "Synth";
  ModuleBench bench(MakeModuleWithPlugs(u"Wave Recorder"),
                    {.sampleRate = kRate, .fixedInputs = {{kFileName, "take"}}});
  bench.Shell().SetDataFolder(platform::Utf8ToUtf16(data.string() + "/"));
  bench.Run(960);
  bench.Module().Close();
  const auto messages = bench.GuiMessages();
  EXPECT_EQ(TextsOf(messages, MakeFourCC("mbox")),
            std::vector<std::u16string>{u"Wave Recorder : File open error : " +
                                        platform::Utf8ToUtf16((data / "take.wav").string())});
  EXPECT_EQ(CountOf(messages, MakeFourCC("stop")), 1);
}

}  // namespace wave_recorder_test
}  // namespace
}  // namespace quillon::test
