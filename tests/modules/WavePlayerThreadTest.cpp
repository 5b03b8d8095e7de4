// "Wave Player" and "Audio In" on the module bench, with WAV files the test writes: each format
// played sample for sample, pitch shifts against the windowed-sinc interpolation computed here in
// double, the "smpl" loop, refusals with their one message, and long files streamed by the
// polling worker with no file read on the audio thread.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/text/FourCC.h"
#include "modules/samples/ug_wave_in.h"
#include "platform/text/TextCodec.h"
#include "platform/threads/Locks.h"
#include "platform/threads/PollingWorker.h"
#include "tests/modules/GuiTexts.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"
#include "tests/support/RiffFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ThreadIo.h"

namespace quillon::test {
namespace {
namespace wave_player_test {

constexpr std::int32_t kGate = 0, kPitch = 1, kLeft = 2, kRight = 3, kFileName = 4, kMode = 5;
constexpr float kRate = 44100.0f;
constexpr std::int32_t kOne = 1 << 24;

// The interpolation table as its definition gives it, in double.
std::vector<std::array<double, 8>> SincRows() {
  auto w = [](double d) {
    if (d == 0.0) return 1.0;
    const double c = std::cos(std::numbers::pi * d / 8.0);
    return c * c * std::sin(std::numbers::pi * d) / (std::numbers::pi * d);
  };
  std::vector<std::array<double, 8>> rows(33);
  for (int i = 0; i < 32; ++i)
    for (int t = 0; t < 8; ++t) rows[i][t] = w((i + 96 - 32 * t) / 32.0);
  rows[32][0] = 0.0;
  for (int t = 1; t < 8; ++t) rows[32][t] = rows[0][t - 1];
  for (auto& row : rows) {
    double sum = 0.0;
    for (const double v : row) sum += v;
    for (double& v : row) v /= sum;
  }
  return rows;
}

// One channel's output as the resampler makes it from `frames` at a fixed step (`later` from
// output sample `from` on).
std::vector<double> Resampled(const std::vector<double>& frames, std::uint32_t step,
                              std::size_t length, std::uint32_t later = 0,
                              std::size_t from = SIZE_MAX) {
  static const auto rows = SincRows();
  auto x = [&](std::int64_t k) {
    return k >= 0 && k < static_cast<std::int64_t>(frames.size()) ? frames[k] : 0.0;
  };
  std::vector<double> out;
  std::int64_t position = 0;
  std::uint64_t phase = 0;
  for (std::size_t n = 0; n < length; ++n) {
    phase += n < from ? step : later;
    position += static_cast<std::int64_t>(phase >> 24);
    phase &= kOne - 1;
    const auto& a = rows[phase >> 19];
    const auto& b = rows[(phase >> 19) + 1];
    double sumA = 0.0, sumB = 0.0;
    for (int t = 0; t < 8; ++t) {
      sumA += a[t] * x(position + t - 3);
      sumB += b[t] * x(position + t - 3);
    }
    const double frac = static_cast<double>(phase & 0x7FFFF);
    out.push_back(((0x80000 - frac) * sumA + frac * sumB) / 1048576.0);
  }
  return out;
}

struct Player {
  Player(const TempFolder& folder, const std::string& name,
         std::u16string_view type = u"Wave Player")
      : bench(MakeModuleWithPlugs(type), Options(type, name)) {
    bench.Shell().SetDataFolder(platform::Utf8ToUtf16(folder.Path().string() + "/"));
  }
  static ModuleBench::Options Options(std::u16string_view type, const std::string& name) {
    ModuleBench::Options o{.sampleRate = kRate, .fixedInputs = {{kFileName, name}}};
    if (type == u"Audio In") o.fixedInputs[kMode] = "0";
    return o;
  }
  const WaveStream& Stream() { return *static_cast<ug_wave_in&>(bench.Module()).Stream(); }
  // Runs in host blocks, letting the worker catch up before each.
  void RunStreaming(std::int64_t samples) {
    for (std::int64_t done = 0; done < samples; done += 96) {
      ASSERT_TRUE(platform::WaitUntil([&] { return Stream().CaughtUp(); }, 2000,
                                      std::chrono::milliseconds(1)));
      bench.Run(96);
    }
  }
  std::vector<std::u16string> Boxes() { return TextsOf(bench.GuiMessages(), MakeFourCC("mbox")); }
  ModuleBench bench;
};

void ExpectNear(const std::vector<float>& got, const std::vector<double>& expected,
                double tolerance, const char* what) {
  ASSERT_GE(got.size(), expected.size()) << what;
  for (std::size_t n = 0; n < expected.size(); ++n)
    ASSERT_NEAR(got[n], expected[n], tolerance) << what << " at sample " << n;
}

TEST(WavePlayerThreadTest, PitchToStepFollowsVoltsPerOctaveAndClampsItsOverflow) {
  EXPECT_EQ(PitchToStep(0.5f, 44100.0f, 44100), kOne);
  // 6 V and 4 V as single-precision pin values lie a hair off an octave.
  EXPECT_NEAR(PitchToStep(0.6f, 44100.0f, 44100), 2 * kOne, 8);
  EXPECT_NEAR(PitchToStep(0.4f, 44100.0f, 44100), kOne / 2, 8);
  EXPECT_EQ(PitchToStep(0.5f, 48000.0f, 44100),
            static_cast<std::int32_t>(std::trunc(16777216.0 * 44100.0 / 48000.0)));
  for (const float pitch : {1.2f, 5.0f, 1e30f, std::nanf("")})
    EXPECT_EQ(PitchToStep(pitch, 44100.0f, 44100), 0x7FFFFFFF) << pitch;
  EXPECT_EQ(PitchToStep(0.5f, 8000.0f, 0xFFFFFFFFu), 0x7FFFFFFF);
}

// Every accepted format, with chunks the reader must step over, at the file's own pitch: output
// n is half of frame n + 1 (the first step moves on one frame before the first output).
TEST(WavePlayerThreadTest, EachFormatPlaysSampleForSampleAtItsOwnPitch) {
  const std::vector<std::uint8_t> bytes8 = {255, 127, 0, 128, 200, 17, 64, 255, 1, 127, 90};
  std::vector<std::int16_t> pcm16;
  std::vector<float> floats;
  for (int i = 0; i < 5001; ++i) {  // over one stream buffer: the refill is in the middle
    pcm16.push_back(static_cast<std::int16_t>(
        std::lround(32767.0 * std::sin(i * 0.01) * std::cos(i * 0.0007))));
    floats.push_back(static_cast<float>(0.9 * std::sin(i * 0.013 + 1.0)));
  }
  auto decode8 = [](std::uint8_t b) { return (b - 127) / 256.0; };
  struct Case {
    const char* name;
    RiffBytes file;
    int channels;
    std::vector<double> samples;  // interleaved, as the file means them
  } cases[] = {
      {"8-bit mono", WavFile(1, 1, 44100, 8, bytes8), 1, {}},
      {"8-bit stereo, odd data with its pad", WavFile(1, 2, 44100, 8, bytes8), 2, {}},
      {"16-bit mono with chunks around data and smpl",
       Riff("WAVE", {Chunk("junk", RiffBytes(5, 9)), FmtChunk(1, 1, 44100, 16),
                     List("INFO", {Chunk("ISFT", RiffBytes(3, 'q'))}), Chunk("data", Pcm16(pcm16)),
                     SmplChunk(1000, 1000), Chunk("cue ", RiffBytes(7, 1))}),
       1,
       {}},
      {"16-bit stereo", WavFile(1, 2, 44100, 16, Pcm16(pcm16)), 2, {}},
      {"32-bit float stereo", WavFile(3, 2, 44100, 32, Float32(floats)), 2, {}},
      {"32-bit float mono, smpl first",
       Riff("WAVE", {SmplChunk(0, 0), FmtChunk(3, 1, 44100, 32), Chunk("data", Float32(floats))}),
       1,
       {}},
  };
  for (const std::uint8_t b : bytes8)
    cases[0].samples.push_back(decode8(b)), cases[1].samples.push_back(decode8(b));
  cases[1].samples.pop_back();  // 11 bytes hold 5 whole frames
  for (auto* c : {&cases[2], &cases[3]})
    for (const std::int16_t v : pcm16) c->samples.push_back(v / 32768.0);
  cases[3].samples.pop_back();
  for (auto* c : {&cases[4], &cases[5]})
    for (const float v : floats) c->samples.push_back(v);
  cases[4].samples.pop_back();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    WriteFileBytes(folder / "take.wav", c.file);
    Player p(folder, "take.wav");
    const auto frames = static_cast<std::int64_t>(c.samples.size()) / c.channels;
    p.bench.Run(frames + 200);
    EXPECT_TRUE(p.Boxes().empty());
    for (int ch = 0; ch < 2; ++ch) {
      const std::vector<float>& out = p.bench.Output(ch == 0 ? kLeft : kRight);
      const int source = c.channels == 1 ? 0 : ch;
      for (std::int64_t n = 0; n + 1 < frames; ++n)
        ASSERT_NEAR(out[n], 0.5 * c.samples[(n + 1) * c.channels + source], 1e-6)
            << "channel " << ch << " sample " << n;
      for (std::int64_t n = frames + 8; n < frames + 200; ++n)
        ASSERT_EQ(out[n], 0.0f) << "after the end, sample " << n;
    }
  }
}

TEST(WavePlayerThreadTest, PitchShiftsInterpolateAsTheSincTableComputedInDouble) {
  std::vector<std::int16_t> left, stereo;
  std::vector<double> l, r;
  for (int i = 0; i < 9000; ++i) {
    const double a = 0.7 * std::sin(i * 0.05) + 0.2 * std::sin(i * 0.31);
    const double b = 0.5 * std::cos(i * 0.021);
    left.push_back(static_cast<std::int16_t>(std::lround(a * 32767)));
    stereo.push_back(left.back());
    stereo.push_back(static_cast<std::int16_t>(std::lround(b * 32767)));
    l.push_back(left.back() / 32768.0);
    r.push_back(stereo.back() / 32768.0);
  }
  for (const float pitch : {0.6f, 0.45f, 0.537f, 0.32f}) {
    SCOPED_TRACE(pitch);
    const auto step = static_cast<std::uint32_t>(PitchToStep(pitch, kRate, 22050));
    TempFolder folder;
    WriteFileBytes(folder / "mono.wav", WavFile(1, 1, 22050, 16, Pcm16(left)));
    WriteFileBytes(folder / "stereo.wav", WavFile(1, 2, 22050, 16, Pcm16(stereo)));
    // Up to where the last frames leave the taps.
    const auto length = static_cast<std::size_t>((9000.0 - 8) * kOne / step);
    Player mono(folder, "mono.wav"), both(folder, "stereo.wav");
    for (Player* p : {&mono, &both}) {
      p->bench.SetStatic(kPitch, pitch);
      p->bench.Run(static_cast<std::int64_t>(length));
    }
    ExpectNear(mono.bench.Output(kLeft), Resampled(l, step, length), 2e-6, "mono");
    ExpectNear(mono.bench.Output(kRight), Resampled(l, step, length), 2e-6, "mono right");
    ExpectNear(both.bench.Output(kLeft), Resampled(l, step, length), 2e-6, "left");
    ExpectNear(both.bench.Output(kRight), Resampled(r, step, length), 2e-6, "right");
  }
}

// At the file's own pitch 16-bit data go to the outputs unconverted; a shift in the middle of a
// stream buffer takes them on as the floats they stand for.
TEST(WavePlayerThreadTest, APitchShiftWhilePlayingAtTheOwnPitchGoesOnFromTheSameFrames) {
  std::vector<std::int16_t> left, stereo;
  std::vector<double> l, r;
  for (int i = 0; i < 12000; ++i) {
    left.push_back(static_cast<std::int16_t>(std::lround(30000 * std::sin(i * 0.037))));
    stereo.push_back(left.back());
    stereo.push_back(static_cast<std::int16_t>(i * 5));
    l.push_back(left.back() / 32768.0);
    r.push_back(stereo.back() / 32768.0);
  }
  TempFolder folder;
  WriteFileBytes(folder / "mono.wav", WavFile(1, 1, 44100, 16, Pcm16(left)));
  WriteFileBytes(folder / "stereo.wav", WavFile(1, 2, 44100, 16, Pcm16(stereo)));
  const auto step = static_cast<std::uint32_t>(PitchToStep(0.537f, kRate, 44100));
  for (const std::int64_t at : {3000, 5000, 6100}) {  // before and after a refill of each
    SCOPED_TRACE(at);
    const auto length = static_cast<std::size_t>(at + (12000.0 - at - 8) * kOne / step);
    Player mono(folder, "mono.wav"), both(folder, "stereo.wav");
    for (Player* p : {&mono, &both}) {
      p->bench.SetStatic(kPitch, 0.537f, at);
      p->bench.Run(static_cast<std::int64_t>(length));
    }
    const auto at_ = static_cast<std::size_t>(at);
    ExpectNear(mono.bench.Output(kLeft), Resampled(l, kOne, length, step, at_), 2e-6, "mono");
    ExpectNear(mono.bench.Output(kRight), Resampled(l, kOne, length, step, at_), 2e-6, "mono r");
    ExpectNear(both.bench.Output(kLeft), Resampled(l, kOne, length, step, at_), 2e-6, "left");
    ExpectNear(both.bench.Output(kRight), Resampled(r, kOne, length, step, at_), 2e-6, "right");
  }
}

// A ramp (frame k holds k) makes every frame played visible. While the gate is high each refill
// goes round the loop; after it falls, playing runs on to the last frame and stops.
TEST(WavePlayerThreadTest, TheLoopRepeatsWhileTheGateIsHighThenPlaysOnToTheEnd) {
  std::vector<std::int16_t> ramp;
  for (int k = 0; k < 12000; ++k) ramp.push_back(static_cast<std::int16_t>(k));
  TempFolder folder;
  WriteFileBytes(folder / "loop.wav",
                 WavFile(1, 1, 44100, 16, Pcm16(ramp), std::pair{1000u, 3000u}));
  Player p(folder, "loop.wav");
  constexpr int kHeld = 20000;
  std::vector<float> gate(kHeld, 1.0f);
  gate.push_back(0.0f);
  p.bench.SetStreaming(kGate, gate);
  p.bench.Run(40000);
  const std::vector<float>& out = p.bench.Output(kLeft);
  auto frame = [&](int n) { return static_cast<int>(std::lround(out[n] * 2.0 * 32768.0)); };
  for (int n = 0; n < kHeld; ++n) {
    const int k = n + 1;
    ASSERT_EQ(frame(n), k < 3000 ? k : 1000 + (k - 1000) % 2000) << "sample " << n;
  }
  // Round the loop until the next refill at most, then straight on to frame 11999.
  int last = kHeld - 1, wraps = 0;
  while (frame(last + 1) != 0) {
    const int next = frame(last + 1);
    if (next == 1000) {
      ++wraps;
    } else {
      ASSERT_EQ(next, frame(last) + 1) << "sample " << last + 1;
    }
    ++last;
  }
  EXPECT_LE(wraps, 2);
  EXPECT_EQ(frame(last), 11999);
  EXPECT_NE(p.bench.States(kLeft).back().state, kStateStreaming);
}

// A streaming gate is weighed many samples at a time; each rise still restarts the file at its own
// sample: inside a group of sixteen, two close together, on a block's edge and on the block's last
// sample. A fall lets the file play on.
TEST(WavePlayerThreadTest, EachRiseOfAStreamingGateRestartsTheFileAtItsSample) {
  std::vector<std::int16_t> ramp;
  for (int k = 0; k < 12000; ++k) ramp.push_back(static_cast<std::int16_t>(k));
  TempFolder folder;
  WriteFileBytes(folder / "ramp.wav", WavFile(1, 1, 44100, 16, Pcm16(ramp)));
  const std::vector<std::pair<int, int>> highs = {{37, 100},  {263, 270},  {272, 300},
                                                  {384, 390}, {479, 2000}, {2001, 2002}};
  std::vector<float> gate(6000, 0.0f);
  for (const auto& [from, to] : highs) std::fill(gate.begin() + from, gate.begin() + to, 1.0f);
  Player p(folder, "ramp.wav");
  p.bench.SetStreaming(kGate, gate);
  p.bench.Run(6000);
  const std::vector<float>& out = p.bench.Output(kLeft);
  for (int n = 0; n < 6000; ++n) {
    int rise = -1;
    for (const auto& high : highs)
      if (high.first <= n) rise = high.first;
    const int frame = static_cast<int>(std::lround(out[n] * 2.0 * 32768.0));
    ASSERT_EQ(frame, rise < 0 ? 0 : n - rise + 1) << "sample " << n;
  }
}

// Loops that cannot loop (ending at the data's end, of no length, backwards, beyond the data):
// the file plays once and the block ends, however long the gate stays high.
TEST(WavePlayerThreadTest, LoopsThatCannotLoopPlayTheFileOnce) {
  std::vector<std::int16_t> ramp;
  for (int k = 0; k < 6000; ++k) ramp.push_back(static_cast<std::int16_t>(k));
  for (const auto& [start, end] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
           {1000, 6000}, {2000, 2000}, {3000, 1000}, {100, 7000}, {0xFFFFFFFF, 0xFFFFFFFF}}) {
    SCOPED_TRACE(std::to_string(start) + ".." + std::to_string(end));
    TempFolder folder;
    WriteFileBytes(folder / "l.wav", WavFile(1, 1, 44100, 16, Pcm16(ramp), std::pair{start, end}));
    Player p(folder, "l.wav");
    p.bench.Run(10000);
    const std::vector<float>& out = p.bench.Output(kLeft);
    for (int n = 0; n < 5999; ++n) ASSERT_NEAR(out[n], 0.5 * (n + 1) / 32768.0, 1e-7) << n;
    for (int n = 6010; n < 10000; ++n) ASSERT_EQ(out[n], 0.0f) << n;
  }
}

// Each refusal: the message once (whatever the gate does), silent outputs, no crash.
TEST(WavePlayerThreadTest, FilesThatCannotPlayAreReportedOnceAndStaySilent) {
  const RiffBytes data = Pcm16({1000, 2000, 3000, 4000});
  RiffBytes shortFmt = FmtChunk(1, 1, 44100, 16);
  shortFmt.resize(8 + 12);
  shortFmt[4] = 12;
  const std::u16string cantOpen = u". Check: filename is correct, check it's a WAVE file";
  const std::u16string notValid = u"This is not a valid WAVE file format";
  const std::u16string multi = u"Multichannel WAVE file format is not supported";
  const std::u16string pcm =
      u"This WAVE file format is not supported.  Convert it to 16 bit uncompressed mono or stereo.";
  const std::u16string tag =
      u"This WAVE file format is not supported.  Convert it to PCM or Float.";
  struct Case {
    const char* name;
    std::optional<RiffBytes> file;  // nullopt: the test makes something else of the name
    std::u16string message;
  } cases[] = {
      {"not RIFF", RiffBytes{'M', 'T', 'h', 'd', 0, 0, 0, 6}, u"Can't open: bad.wav" + cantOpen},
      {"missing", std::nullopt, u"Can't open: bad.wav" + cantOpen},
      {"a folder", std::nullopt, u"Can't open: bad.wav" + cantOpen},
      {"a FIFO", std::nullopt, u"Can't open: bad.wav" + cantOpen},
      {"another form", Riff("AVI ", {FmtChunk(1, 1, 44100, 16), Chunk("data", data)}), notValid},
      {"no data", Riff("WAVE", {FmtChunk(1, 1, 44100, 16)}), notValid},
      {"fmt too short", Riff("WAVE", {shortFmt, Chunk("data", data)}), notValid},
      {"0 channels", WavFile(1, 0, 44100, 16, data), notValid},
      {"4 channels", WavFile(1, 4, 44100, 16, data), multi},
      {"7 channels", WavFile(1, 7, 44100, 16, data), multi},
      {"20-bit PCM", WavFile(1, 1, 44100, 20, data), pcm},
      {"64-bit float", WavFile(3, 1, 44100, 64, data), pcm},
      {"tag 2", WavFile(2, 1, 44100, 16, data), tag},
      {"extensible tag", WavFile(0xFFFE, 2, 44100, 16, data), tag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.file) WriteFileBytes(folder / "bad.wav", *c.file);
    if (std::string(c.name) == "a folder") std::filesystem::create_directory(folder / "bad.wav");
    if (std::string(c.name) == "a FIFO") {
      ASSERT_EQ(mkfifo((folder / "bad.wav").c_str(), 0600), 0);
    }
    Player p(folder, "bad.wav");
    std::vector<float> gate;
    for (int i = 0; i < 2000; ++i) gate.push_back(i / 100 % 2 ? 1.0f : 0.0f);
    p.bench.SetStreaming(kGate, gate);
    p.bench.Run(2000);
    EXPECT_EQ(p.Boxes(), std::vector<std::u16string>{u"Wave Player : " + c.message});
    for (const float v : p.bench.Output(kLeft)) ASSERT_EQ(v, 0.0f);
  }
}

// A file cut in the middle of a sample, or whose sizes claim more than it holds, plays what is
// there and stops.
TEST(WavePlayerThreadTest, TruncatedFilesPlayTheWholeSamplesTheyHold) {
  RiffBytes cut = WavFile(1, 2, 44100, 16, Pcm16({100, -100, 200, -200, 300, -300, 400, -400}));
  cut.resize(cut.size() - 3);  // the last frame loses its right sample and half its left
  RiffBytes lying = cut;
  lying[4] = lying[5] = lying[6] = lying[7] = 0xFF;  // the RIFF size: 4 GiB
  for (const auto& [name, bytes] : {std::pair{"cut", cut}, std::pair{"4 GiB RIFF size", lying}}) {
    SCOPED_TRACE(name);
    TempFolder folder;
    WriteFileBytes(folder / "cut.wav", bytes);
    Player p(folder, "cut.wav");
    p.bench.Run(300);
    EXPECT_TRUE(p.Boxes().empty());
    const std::vector<float>& l = p.bench.Output(kLeft);
    const std::vector<float>& r = p.bench.Output(kRight);
    EXPECT_NEAR(l[0], 0.5 * 200 / 32768.0, 1e-7);
    EXPECT_NEAR(r[1], 0.5 * -300 / 32768.0, 1e-7);
    EXPECT_NEAR(l[2], 0.0f, 1e-12);  // the frame cut in two is not played
    for (int n = 10; n < 300; ++n) ASSERT_EQ(l[n], 0.0f);
  }
}

// 400 KB of stereo through the worker's ring, with a loop far from the start: the same samples as
// the file, no underrun, and the thread that plays (this one) reads nothing from disk.
TEST(WavePlayerThreadTest, ALongFileStreamsThroughTheWorkerWithoutReadsOnTheAudioThread) {
  std::vector<std::int16_t> samples;
  for (int k = 0; k < 100000; ++k) {
    samples.push_back(static_cast<std::int16_t>(k % 30000));
    samples.push_back(static_cast<std::int16_t>(-(k % 29000)));
  }
  TempFolder folder;
  WriteFileBytes(folder / "long.wav",
                 WavFile(1, 2, 44100, 16, Pcm16(samples), std::pair{60000u, 80000u}));
  Player p(folder, "long.wav");
  std::vector<float> gate(150000, 1.0f);
  gate.push_back(0.0f);
  p.bench.SetStreaming(kGate, gate);
  p.bench.Run(96);
  const std::int64_t before = ThisThreadIo().read;
  p.RunStreaming(200000);
  const std::int64_t read = ThisThreadIo().read - before;
  EXPECT_LT(read, 4096) << "the audio thread read from disk";
  EXPECT_EQ(p.Stream().Underruns(), 0);
  const std::vector<float>& l = p.bench.Output(kLeft);
  const std::vector<float>& r = p.bench.Output(kRight);
  for (int n = 0; n < 150000; ++n) {
    const int k = n + 1 < 80000 ? n + 1 : 60000 + (n + 1 - 60000) % 20000;
    ASSERT_EQ(std::lround(l[n] * 65536.0), k % 30000) << n;
    ASSERT_EQ(std::lround(r[n] * 65536.0), -(k % 29000)) << n;
  }
}

// Holds the worker inside a poll until released, so that no stream's ring is filled meanwhile.
class WorkerStall final : public platform::PollingWorker::Client {
 public:
  bool Poll() override {
    entered.store(true);
    while (!released.load()) std::this_thread::yield();
    return false;
  }
  std::atomic<bool> entered{false}, released{false};
};

// 30 s of mono played while the worker is held from the first sample on: in real time whatever
// its ring did not hold by then (at most 64 KiB read at load and a ring of 256 KiB: 163840
// frames) plays as silence and the file's shortfall is reported once, however long it lasts;
// offline the player reads what it lacks from the file itself, every sample.
TEST(WavePlayerThreadTest, AStalledWorkerCostsSamplesOnlyInRealTimeAndSaysSoOnce) {
  constexpr std::int32_t kFrames = 30 * 44100, kPlayed = 250000, kHead = 65536 / 2;
  std::vector<std::int16_t> samples;
  for (std::int32_t k = 0; k < kFrames; ++k)
    samples.push_back(static_cast<std::int16_t>(1 + k % 30000));
  TempFolder folder;
  WriteFileBytes(folder / "long.wav", WavFile(1, 1, 44100, 16, Pcm16(samples)));
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline ? "offline" : "real time");
    Player p(folder, "long.wav");
    p.bench.Shell().offline = offline;
    p.bench.Run(1);  // opens the module, loads the file and starts playing
    WorkerStall stall;
    platform::PollingWorker::Instance().Add(&stall);
    while (!stall.entered.load()) std::this_thread::yield();
    p.bench.Run(kPlayed - 1);
    stall.released.store(true);
    platform::PollingWorker::Instance().Remove(&stall);
    const std::vector<float>& out = p.bench.Output(kLeft);
    for (std::int32_t n = 0; n + 1 < kHead; ++n)
      ASSERT_EQ(out[n], 0.5f * samples[n + 1] / 32768.0f) << n;
    const std::vector<std::u16string> boxes = p.Boxes();
    if (offline) {
      for (std::int32_t n = kHead; n < kPlayed; ++n)
        ASSERT_EQ(out[n], 0.5f * samples[n + 1] / 32768.0f) << n;
      EXPECT_TRUE(boxes.empty());
      EXPECT_EQ(p.Stream().Underruns(), 0);
    } else {
      EXPECT_EQ(out[kHead + 131072 + 1], 0.0f);
      EXPECT_EQ(out[kPlayed - 1], 0.0f);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_NE(boxes[0].find(u"did not keep up with long.wav"), std::u16string::npos);
      EXPECT_GT(p.Stream().Underruns(), 1);
    }
  }
}

// A name set while running is loaded by the worker, silent meanwhile; the next rise plays it.
TEST(WavePlayerThreadTest, ANewFileNameIsLoadedByTheWorkerAndPlaysAtTheNextRise) {
  TempFolder folder;
  WriteFileBytes(folder / "a.wav",
                 WavFile(1, 1, 44100, 16, Pcm16(std::vector<std::int16_t>(500, 1000))));
  WriteFileBytes(folder / "b.wav",
                 WavFile(1, 1, 44100, 16, Pcm16(std::vector<std::int16_t>(500, -3000))));
  ModuleBench bench(MakeModuleWithPlugs(u"Wave Player"), {.sampleRate = kRate});
  bench.Shell().SetDataFolder(platform::Utf8ToUtf16(folder.Path().string() + "/"));
  bench.SetValueText(kFileName, "a.wav");
  std::vector<float> gate(3000, 0.0f);
  for (int i = 200; i < 800; ++i) gate[i] = 1.0f;
  for (int i = 2000; i < 3000; ++i) gate[i] = 1.0f;
  bench.SetStreaming(kGate, gate);
  auto* module = static_cast<ug_wave_in*>(&bench.Module());
  auto load = [&](std::int64_t samples) {
    bench.Run(96);
    ASSERT_TRUE(platform::WaitUntil([&] { return module->Stream()->CaughtUp(); }, 2000,
                                    std::chrono::milliseconds(1)));
    bench.Run(samples - 96);
  };
  load(1000);
  bench.SetValueText(kFileName, "b.wav", 1000);
  load(2000);
  const std::vector<float>& out = bench.Output(kLeft);
  EXPECT_NEAR(out[300], 0.5 * 1000 / 32768.0, 1e-7);
  EXPECT_EQ(out[1500], 0.0f);
  EXPECT_NEAR(out[2300], 0.5 * -3000 / 32768.0, 1e-7);
  EXPECT_TRUE(bench.GuiMessages().empty());
}

// "Mode" is read at start only: "Audio In" starts in "File" (the bench's source holds 0) and
// stays there. No file name, so that the only message is the one about the mode (the default name
// names no file, and the worker's answer about it would race the end of the run).
TEST(WavePlayerThreadTest, AModeChangeWaitsForARestart) {
  ModuleBench bench(MakeModuleWithPlugs(u"Audio In"), {.sampleRate = kRate});
  bench.SetValueText(kFileName, "");
  bench.SetValueText(kMode, "1", 1000);
  bench.Run(2000);
  EXPECT_EQ(TextsOf(bench.GuiMessages(), MakeFourCC("mbox")),
            std::vector<std::u16string>{u"Audio In : For change to take effect, Restart sound"});
  EXPECT_NE(static_cast<ug_wave_in&>(bench.Module()).Stream(), nullptr);
}

}  // namespace wave_player_test
}  // namespace
}  // namespace quillon::test
