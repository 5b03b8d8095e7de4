// "Freq Analyser" and its FFT against signals of known spectra.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "modules/signal/RealFft.h"
#include "modules/signal/ug_freq_anal.h"
#include "tests/modules/GuiTexts.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace freq_analyser_test {

constexpr std::int32_t kIn = 0;
// The floors are what an empty bin gives: 1e-11 keeps the logarithm finite, and the second factor
// is the scale of that spectrum. Here it is -110 - 20.758.
constexpr float kDisplayFloor = -130.7580f;  // 10 log10(1e-11 x 0.0083984379)
constexpr float kBandFloor = -119.8918f;     // 10 log10(1e-11 x 0.1025390625)

TEST(RealFft, MatchesANaiveDftOfARandomFrame) {
  for (const std::int32_t n : {8, 64, 1024}) {
    std::mt19937 random(n);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    std::vector<float> x(static_cast<std::size_t>(n));
    for (float& v : x) v = sample(random);
    std::vector<float> packed = x;
    // The transform works in place. Bins 0 and n / 2 of a real signal have no imaginary part, so
    // their real parts share the first two slots; bin k from 1 to n / 2 - 1 is at 2k and 2k + 1.
    RealFft(packed.data(), n);
    const auto X = [&](std::int32_t k) { return Dtft(x, k, n); };  // bin k at rate n
    // Rounding error grows with the frame, so the tolerance does too: about 0.01 for 1024 samples.
    const double tolerance = 1e-5 * n;
    EXPECT_NEAR(packed[0], X(0).real(), tolerance) << n;
    EXPECT_NEAR(packed[1], X(n / 2).real(), tolerance) << n;
    for (std::int32_t k = 1; k < n / 2; ++k) {
      EXPECT_NEAR(packed[2 * k], X(k).real(), tolerance) << n << " bin " << k;
      EXPECT_NEAR(packed[2 * k + 1], X(k).imag(), tolerance) << n << " bin " << k;
    }
  }
}

// An analyser in a bench, writing into buffers owned here. The buffers are declared before
// `bench`, so they exist when the constructor hands out their addresses and outlive the module
// that writes to them. Copying this struct or resizing the vectors would break those addresses.
struct Analyser {
  explicit Analyser(float sampleRate = 44100.0f, bool display = true, bool bands = true) {
    auto module = MakeModuleWithPlugs(u"Freq Analyser");
    auto* analyser = dynamic_cast<ug_freq_anal*>(module.get());
    EXPECT_NE(analyser, nullptr);
    // A null pointer stands for a spectrum that nobody wants. It is set before the module moves
    // into the bench.
    analyser->SetOutputBuffers(display ? displayBins.data() : nullptr,
                               bands ? bandValues.data() : nullptr);
    bench = std::make_unique<ModuleBench>(std::move(module),
                                          ModuleBench::Options{.sampleRate = sampleRate});
  }
  std::vector<float> displayBins =
      std::vector<float>(1024, -100.0f);  // as the panel control makes it
  std::vector<float> bandValues = std::vector<float>(ug_freq_anal::kBands, 0.0f);
  std::unique_ptr<ModuleBench> bench;
};

std::vector<float> Sine(std::size_t n, double hz, double rate, float peak) {
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i)
    x[i] = peak * static_cast<float>(
                      std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate));
  return x;
}

TEST(FreqAnalyser, AOneKilohertzSinePeaksInDisplayBin23AndInItsBand) {
  Analyser a;
  a.bench->SetStreaming(kIn, Sine(44100, 1000.0, 44100.0, 0.5f));
  a.bench->Run(44100);
  const auto display = a.displayBins.begin();
  // Only the first 512 bins are searched: the rest keep their initial -100, which is above the
  // floor and could win over a quiet spectrum.
  EXPECT_EQ(std::max_element(display, display + 512) - display, 23);  // 1000 x 1024 / 44100 = 23.2
  // Bands of 1/48 octave from 10 Hz: 1 kHz is 6.64 octaves up, band 318.9.
  const auto loudest =
      std::max_element(a.bandValues.begin(), a.bandValues.end()) - a.bandValues.begin();
  EXPECT_NEAR(loudest, 319, 2);
  EXPECT_EQ(std::ranges::count(a.displayBins, -100.0f), 512);  // only the first 512 are written
}

TEST(FreqAnalyser, SilenceSettlesAtTheFloorOfBothSpectra) {
  Analyser a;
  a.bench->Run(44100);
  for (std::int32_t k = 0; k < 512; ++k) EXPECT_NEAR(a.displayBins[k], kDisplayFloor, 1e-3) << k;
  for (const float band : a.bandValues) EXPECT_NEAR(band, kBandFloor, 1e-3);
}

TEST(FreqAnalyser, BandsAboveNyquistGiveTheFloor) {
  Analyser a(22050.0f);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  std::vector<float> in(8192);
  for (float& v : in) v = noise(random);
  a.bench->SetStreaming(kIn, in);
  a.bench->Run(8192);
  for (std::int32_t i = 0; i < ug_freq_anal::kBands; ++i) {
    // Band i is centred i / 48 octaves above 10 Hz, and its lower edge is half a band, 1 / 96
    // octave, below that.
    const double s = i * 11.0 / 528.0;
    const double lowerBin = 10.0 * std::exp2(s - 11.0 / 1056.0) * 1024.0 / 22050.0 + 0.5;
    // Bin 512 is Nyquist, 11025 Hz here, so from about band 486 on a band lies wholly above it.
    // Bands whose edge falls between 511 and 512.5, and the lowest ones, are left unchecked.
    if (lowerBin > 512.5) {
      EXPECT_NEAR(a.bandValues[i], kBandFloor, 1e-3) << i;
    } else if (lowerBin < 511.0 && lowerBin > 2.0) {
      EXPECT_GT(a.bandValues[i], kBandFloor + 30.0f) << i;
    }
  }
}

TEST(FreqAnalyser, RefreshIsSentOnlyWithADisplayBufferAndOpenSendsTheRate) {
  struct Case {
    bool display, bands;
    int refreshes;
  };
  // 4096 samples: analyses complete at 1024, then every 1024 + one skipped 96-sample run, plus the
  // timed analysis at 1024.
  for (const Case c : {Case{true, true, 4}, Case{true, false, 4}, Case{false, true, 0}}) {
    // The odd rate shows that the message carries it cut to a whole number: 48000.7 is sent as
    // 48000, not 48001.
    Analyser a(48000.7f, c.display, c.bands);
    a.bench->SetStreaming(kIn, Sine(4096, 440.0, 48000.0, 0.5f));
    a.bench->Run(4096);
    const auto messages = a.bench->GuiMessages();
    // Analyses complete at 1024, 2144 and 3264, the next would be at 4384, past the end, and the
    // timed one makes four.
    EXPECT_EQ(CountOf(messages, kMsgRefresh), c.refreshes) << c.display << c.bands;
    ASSERT_FALSE(messages.empty());
    // The rate has to be the first message, ahead of any refresh.
    EXPECT_EQ(messages[0].id, kMsgSampleRate);
    EXPECT_EQ(messages[0].handle, a.bench->Module().Handle());
    std::int32_t rate = 0;
    ASSERT_EQ(messages[0].payload.size(), 4u);
    std::memcpy(&rate, messages[0].payload.data(), 4);
    EXPECT_EQ(rate, 48000);
    if (!c.bands) {
      // Without a band buffer the vector must keep the zeros it was made with.
      EXPECT_EQ(std::ranges::count(a.bandValues, 0.0f), ug_freq_anal::kBands);
    }
  }
}

}  // namespace freq_analyser_test
}  // namespace
}  // namespace quillon::test
