// A host's sample rate outside the range the plug-in runs at, through quillon.so in the
// in-process host, on a project that holds every filter type in a chain fed by a 1 kHz tone:
// every block returns, the plug-in keeps the rate it had and says so once in its log, and the
// tone goes on at the kept rate. The rates just inside the range are taken and play at theirs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TextFiles.h"

namespace quillon::test::host_sample_rate {
namespace {

constexpr std::int32_t kIn = 0, kOut = 1, kEnum = 0, kAudio = 5;
constexpr std::uint32_t kPrivate = 0x100;
constexpr std::int32_t kFrames = 512;
constexpr const char* kRefusal = "The host asked for a sample rate of ";

std::vector<PinLayout> FilterPins(std::vector<PinLayout> between) {
  std::vector<PinLayout> pins = {{u"Signal", kIn, kAudio, 0x200, u"0"},
                                 {u"Pitch", kIn, kAudio, 0x1, u"5"}};
  pins.insert(pins.end(), between.begin(), between.end());
  pins.push_back({u"Freq Scale", kIn, kEnum, 0x40001, u"0"});
  return pins;
}

// The ladder's and the equaliser's pins between "Pitch" and "Freq Scale" (private on the ladder,
// which reads neither "Mode" nor "Boost/Cut").
std::vector<PinLayout> ModeAndBoost(const PinLayout& resonance, const PinLayout& out,
                                    std::uint32_t flags) {
  return {resonance,
          out,
          {u"Mode", kIn, kEnum, flags, u"0"},
          {u"Boost/Cut", kIn, kAudio, flags | 0x1, u"0"}};
}

// "1 KHz Tone" through "1 Pole LP", "1 Pole HP", "All Pass", "Moog Filter", "SV Filter" (its low
// pass) and "Parametric EQ" (no boost or cut) to the right output. The low passes open at 7.5 V
// (2489 Hz), the high pass at 2 V (55 Hz): the tone passes, below the lowest rate's half.
void EveryFilter(PlayThroughParts& p) {
  const PinLayout out{u"Output", kOut, kAudio, 0, u"0"};
  const PinLayout resonance{u"Resonance", kIn, kAudio, 0x1, u"5"};
  struct Stage {
    const char16_t* id;
    std::vector<PinLayout> pins;
    std::int32_t output;
    const char16_t* pitch;
  };
  const Stage stages[] = {
      {u"1 Pole LP", FilterPins({out}), 2, u"7.5"},
      {u"1 Pole HP", FilterPins({out}), 2, u"2"},
      {u"All Pass", FilterPins({resonance, out}), 3, u"5"},
      {u"Moog Filter", FilterPins(ModeAndBoost(resonance, out, kPrivate)), 3, u"7.5"},
      {u"SV Filter",
       FilterPins({resonance,
                   {u"Low Pass", kOut, kAudio, 0, u"0"},
                   {u"Hi Pass", kOut, kAudio, 0, u"0"},
                   {u"Band Pass", kOut, kAudio, 0, u"0"},
                   {u"Band Reject", kOut, kAudio, 0, u"0"}}),
       3, u"7.5"},
      {u"Parametric EQ", FilterPins(ModeAndBoost(resonance, out, 0)), 3, u"5"},
  };
  PlugRecord* signal =
      p.Add(u"1 KHz Tone", {{u"Signal Out", kOut, kAudio, 0, u"0"}}, u"Tone").plugs[0];
  for (const Stage& stage : stages) {
    ModuleRecord& filter = p.Add(stage.id, stage.pins, stage.id);
    p.Store(*filter.plugs[1], stage.pitch);
    p.Wire(*signal, *filter.plugs[0]);
    signal = filter.plugs[static_cast<std::size_t>(stage.output)];
  }
  p.Wire(*signal, *p.after.plugs[0]);
}

// The tone's frequency at `rate`, from the span of its rising zero crossings.
double ToneHz(const std::vector<float>& x, double rate) {
  std::int64_t first = -1, last = -1, crossings = 0;
  for (std::size_t n = 1; n < x.size(); ++n) {
    if (!(x[n - 1] < 0.0f && x[n] >= 0.0f)) continue;
    if (first < 0) first = static_cast<std::int64_t>(n);
    last = static_cast<std::int64_t>(n);
    ++crossings;
  }
  return crossings < 2 ? 0.0 : static_cast<double>(crossings - 1) * rate / (last - first);
}

double Rms(const std::vector<float>& x) {
  double sum = 0.0;
  for (const float v : x) sum += static_cast<double>(v) * v;
  return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The right output of `seconds` of blocks at `rate`, the first 20 ms (the filters' start) left
// out.
std::vector<float> Listen(InProcessHost& host, double rate, double seconds = 0.1) {
  const auto blocks = static_cast<std::int64_t>(std::ceil(seconds * rate / kFrames));
  const auto skip = static_cast<std::size_t>(0.02 * rate);
  std::vector<float> right;
  for (std::int64_t b = 0; b < blocks; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    host.run(block);
    right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
  }
  right.erase(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(skip));
  return right;
}

void ExpectToneAt(const std::vector<float>& heard, double rate) {
  EXPECT_NEAR(ToneHz(heard, rate), 1000.0, 5.0) << "at " << rate << " Hz";
  EXPECT_GT(Rms(heard), 0.1) << "at " << rate << " Hz";
  for (const float v : heard) ASSERT_LT(std::fabs(v), 1.0f) << "at " << rate << " Hz";
}

const float kNotNumbers[] = {std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity()};

class HostSampleRateTest : public testing::Test {
 protected:
  std::filesystem::path Bundle(const std::string& name) {
    return BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject({EveryFilter}), folder_.Path(),
                         name + ".so");
  }
  std::string Log(const std::string& name) { return ReadText(folder_ / name / "messages.log"); }

  // What a host hears that sends `refused` (when `send`) before it sets a rate, between blocks
  // while the engine runs, and while it is suspended; without `send`, the same blocks and calls
  // but for the rates.
  std::vector<float> Session(const std::filesystem::path& plugin, const std::vector<float>& refused,
                             bool send) {
    InProcessHost host;
    EXPECT_TRUE(host.load(plugin)) << host.error();
    if (!host.effect()) return {};
    const auto tell = [&](float rate) {
      if (send) host.setSampleRate(rate);
    };
    for (const float rate : refused) tell(rate);
    host.start();  // 44100 Hz
    std::vector<float> heard = Listen(host, 44100.0);
    for (const float rate : refused) {
      tell(rate);
      const std::vector<float> more = Listen(host, 44100.0, 0.03);
      heard.insert(heard.end(), more.begin(), more.end());
    }
    host.suspend();
    for (const float rate : refused) tell(rate);
    host.resume();
    const std::vector<float> more = Listen(host, 44100.0);
    heard.insert(heard.end(), more.begin(), more.end());
    return heard;
  }
  TempFolder folder_;
};

// Below 1 Hz, at 0 and below, not a number, and just outside either end: refused, the log says so
// once for all of them, and the host hears, sample for sample, what it hears from a host that
// never sent them: the tone at 44100 Hz.
TEST_F(HostSampleRateTest, RatesOutsideTheRangeAreRefusedOnceAndTheToneGoesOnAtTheKeptRate) {
  const std::vector<float> refused = {
      0.001f,
      0.5f,
      0.999f,
      0.0f,
      -44100.0f,
      kNotNumbers[0],
      kNotNumbers[1],
      std::nextafter(8000.0f, 0.0f),
      std::nextafter(768000.0f, kNotNumbers[1]),
      1e30f,
  };
  const std::filesystem::path refusing = Bundle("Refusing"), plain = Bundle("Plain");
  InFreshProcessWithin(300, [&] {
    const std::vector<float> heard = Session(refusing, refused, true);
    const std::vector<float> reference = Session(plain, refused, false);
    ASSERT_FALSE(reference.empty());
    ExpectToneAt(reference, 44100.0);
    EXPECT_TRUE(heard == reference) << "the refused rates changed the sound";
    const std::string log = Log("Refusing");
    EXPECT_EQ(Count(log, kRefusal), 1) << log;
    EXPECT_NE(log.find(std::string(kRefusal) + "0.001 Hz; the plug-in runs at 8000 to 768000 Hz "
                                               "and keeps 44100 Hz (its rate until the host sets "
                                               "one)"),
              std::string::npos)
        << log;
    EXPECT_EQ(Log("Plain").find(kRefusal), std::string::npos);
  });
}

// 8000 and 768000 Hz are taken (the next resume rebuilds the graph at them) and the tone plays at
// 1 kHz at each; the rate just outside, sent while running and again while suspended, is refused
// and the tone stays at the rate taken. Each refusal after a change of rate is said once.
TEST_F(HostSampleRateTest, TheRangesEndsAreTakenAndTheRatesJustOutsideThemKeepThem) {
  const std::filesystem::path plugin = Bundle("Ends");
  InProcessHost host;
  ASSERT_TRUE(host.load(plugin)) << host.error();
  host.start();
  ExpectToneAt(Listen(host, 44100.0), 44100.0);
  const struct {
    float inside, outside;
    const char* said;
  } ends[] = {
      {8000.0f, std::nextafter(8000.0f, 0.0f),
       "7999.9995 Hz; the plug-in runs at 8000 to "
       "768000 Hz and keeps 8000 Hz\n"},
      {768000.0f, std::nextafter(768000.0f, kNotNumbers[1]),
       "768000.06 Hz; the plug-in runs at 8000 to 768000 Hz and keeps 768000 Hz\n"},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.inside);
    host.suspend();
    host.setSampleRate(end.inside);
    host.resume();
    ExpectToneAt(Listen(host, end.inside), end.inside);
    host.setSampleRate(end.outside);
    ExpectToneAt(Listen(host, end.inside), end.inside);
    host.suspend();
    host.setSampleRate(end.outside);
    host.resume();
    ExpectToneAt(Listen(host, end.inside), end.inside);
    EXPECT_EQ(Count(Log("Ends"), std::string(kRefusal) + end.said), 1) << Log("Ends");
  }
  EXPECT_EQ(Count(Log("Ends"), kRefusal), 2) << Log("Ends");
}

}  // namespace
}  // namespace quillon::test::host_sample_rate
