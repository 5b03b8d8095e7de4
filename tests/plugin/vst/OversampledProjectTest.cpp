// Projects holding a structure set to oversample, through quillon.so in the in-process host. The
// structure's settings are stored as the editor stores them: enum parameters of the enclosing
// patch manager, owned by the structure. The host's input goes through the structure (a module
// inside it, between its IO module's pins) to the right output, and comes out as the structure's
// boundary filters shape it at the rate the project stores; the left output carries the input
// untouched. A "Midi to CV" before an oscillating structure gives every note a voice of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "engine/oversampler/EllipticLowPass.h"
#include "tests/plugin/offline/RenderedSound.h"
#include "tests/plugin/support/OversampledProjects.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tools/projectwriter/SynthProjects.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"

namespace quillon::test::oversampled_project {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::int32_t kFrames = 512;
constexpr double kRate = 44100.0;

std::complex<double> Response(const EllipticDesign& d, double f) {
  const std::complex<double> z = std::polar(1.0, -2.0 * kPi * f);
  std::complex<double> h = 1.0;
  for (const BiquadCoefficients& q : d.stages)
    h *= (q.b0 + q.b1 * z + q.b2 * z * z) / (1.0 + q.a1 * z + q.a2 * z * z);
  return h;
}

// The rate the project stores and the factor it runs at.
struct RateCase {
  std::int32_t stored, factor;
};

class OversampledProject : public testing::TestWithParam<RateCase> {
 protected:
  TempFolder folder_;
};

// A sine at 0.05 of the host's rate comes out scaled by |H|^2 and shifted by 2 arg H, H the
// stored filter setting's elliptic low-pass at the higher of the two rates; the images the
// interpolation leaves fold back onto it, held down by both filters. A negative rate runs the
// structure at 1/N of the host's rate, where the sine is at 0.05 x N; a damaged rate is bounded
// (its magnitude, at most 32).
TEST_P(OversampledProject, AStructureSetToOversamplePlaysTheInputThroughItsBoundaryFilters) {
  const auto [stored, n] = GetParam();
  const std::int32_t filter = 5;
  const std::string name = "Oversampled" + std::to_string(stored) + ".so";
  InProcessHost host;
  ASSERT_TRUE(host.load(BundleForTest(
      QUILLON_PLUGIN, WritePlayThroughProject({WithOversampledStructure(stored, filter)}),
      folder_.Path(), name)))
      << host.error();
  host.start();
  const double f0 = 0.05, amplitude = 0.5;
  std::vector<float> right;
  for (std::int32_t b = 0; b < 8; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    for (std::int32_t j = 0; j < kFrames; ++j)
      block.inputs[0][j] =
          static_cast<float>(amplitude * std::sin(2 * kPi * f0 * (b * kFrames + j)));
    host.run(block);
    EXPECT_EQ(block.outputs[0], block.inputs[0]);
    right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
  }
  const EllipticDesign design = DesignEllipticLowPass(filter, 1.0, 0.46 / n, 1.0, 0.5 / n);
  // The sine in cycles per sample of the lower rate; the filters run at the higher one.
  const double low = stored > 0 ? f0 : f0 * n;
  const std::complex<double> h = Response(design, low / n);
  double images = 0;
  for (std::int32_t k = 1; k < n; ++k)
    for (double sign : {-1.0, 1.0}) {
      // Going up the images pass both filters before they fold back; going down the last
      // interpolation leaves them at the output, through one filter.
      const std::complex<double> image = Response(design, (k + sign * low) / n);
      images += stored > 0 ? std::norm(image) : std::abs(image);
    }
  for (std::size_t m = 2 * kFrames; m < right.size(); ++m) {
    const double expected = amplitude * std::norm(h) * std::sin(2 * kPi * f0 * m + 2 * std::arg(h));
    ASSERT_NEAR(right[m], expected, amplitude * images + 2e-5) << "sample " << m;
  }
  // Suspended and resumed without a rebuild, and rebuilt at another rate, it plays on.
  for (const bool rebuild : {false, true}) {
    host.suspend();
    if (rebuild) host.setSampleRate(48000.0);
    host.resume();
    float loudest = 0;
    for (std::int32_t b = 0; b < 4; ++b) {
      AudioBlock block = host.makeBlock(kFrames);
      for (std::int32_t j = 0; j < kFrames; ++j)
        block.inputs[0][j] =
            static_cast<float>(amplitude * std::sin(2 * kPi * f0 * (b * kFrames + j)));
      host.run(block);
      // After the first block, where the restarted sine's step rings in the filters.
      if (b > 0)
        for (float v : block.outputs[1]) loudest = std::max(loudest, std::fabs(v));
    }
    EXPECT_NEAR(loudest, amplitude * std::norm(h), amplitude * images + 0.01)
        << (rebuild ? "rebuilt" : "resumed");
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, OversampledProject,
                         testing::Values(RateCase{2, 2}, RateCase{4, 4}, RateCase{8, 8},
                                         RateCase{-2, 2}, RateCase{-4, 4}, RateCase{1000000, 32}),
                         [](const auto& info) {
                           const std::int32_t stored = info.param.stored;
                           return (stored < 0 ? "RateMinus" : "Rate") +
                                  std::to_string(stored < 0 ? -stored : stored);
                         });

// "Midi to CV" (on the host's MIDI) gives its pitch to an oversampled structure holding a sine
// "Oscillator", whose output is the right output. The top structure holds the note source, so
// every note gets a voice of its own (6 and 3 in reserve).
std::function<void(PlayThroughParts&)> WithOversampledOscillator(std::int32_t rate,
                                                                 std::int32_t filter) {
  return [=](PlayThroughParts& p) {
    ModuleRecord& notes = p.Add(u"Midi to CV", projectwriter::MidiToCvPins(), u"Notes");
    TypeRecord& oscillatorType = p.r.Type(u"Oscillator", 0x1100, projectwriter::OscillatorPins());
    ModuleRecord& oscillator = p.r.Module(oscillatorType, u"Oscillator", p.handle++);
    p.Store(*oscillator.plugs[2], u"0");  // sine
    const auto [in, out] = AddOversampledStructure(p, oscillator, 0, 3, rate, filter);
    p.Wire(p.midiIn, *notes.plugs[0]);
    p.Wire(*notes.plugs[4], *in);
    p.Wire(*out, *p.after.plugs[0]);
  };
}

// The right output after the notes of `keys` start at the first frame: `blocks` blocks.
std::vector<float> PlayChord(const std::filesystem::path& plugin, const std::vector<int>& keys,
                             std::int32_t blocks) {
  InProcessHost host;
  EXPECT_TRUE(host.load(plugin)) << host.error();
  if (!host.effect()) return {};
  host.start();
  std::vector<MidiEvent> notes;
  for (const int key : keys) notes.push_back({0, {0x90, static_cast<std::uint8_t>(key), 100}});
  std::vector<float> right;
  for (std::int32_t b = 0; b < blocks; ++b) {
    AudioBlock block = host.makeBlock(kFrames);
    host.run(block, b == 0 ? std::span<const MidiEvent>(notes) : std::span<const MidiEvent>());
    right.insert(right.end(), block.outputs[1].begin(), block.outputs[1].end());
  }
  return right;
}

// Least squares of x[from, from + n) on a sine and a cosine at each frequency (Hz): the amplitude
// of each and the RMS of what they leave.
struct SineFit {
  std::vector<double> amplitudes;
  double residualRms;
};

SineFit FitSines(const std::vector<float>& x, std::size_t from, std::size_t n,
                 const std::vector<double>& hz) {
  const std::size_t k = 2 * hz.size();
  const auto basis = [&](std::size_t j, std::size_t t) {
    const double w = 2 * kPi * hz[j / 2] / kRate * static_cast<double>(t);
    return j % 2 ? std::cos(w) : std::sin(w);
  };
  std::vector<std::vector<double>> a(k, std::vector<double>(k + 1, 0.0));
  for (std::size_t t = from; t < from + n; ++t)
    for (std::size_t i = 0; i < k; ++i) {
      const double bi = basis(i, t);
      for (std::size_t j = 0; j < k; ++j) a[i][j] += bi * basis(j, t);
      a[i][k] += bi * x[t];
    }
  for (std::size_t c = 0; c < k; ++c)  // Gauss-Jordan; the system is well conditioned
    for (std::size_t r = 0; r < k; ++r) {
      if (r == c) continue;
      const double f = a[r][c] / a[c][c];
      for (std::size_t j = c; j <= k; ++j) a[r][j] -= f * a[c][j];
    }
  std::vector<double> coefficient(k);
  for (std::size_t i = 0; i < k; ++i) coefficient[i] = a[i][k] / a[i][i];
  SineFit fit;
  for (std::size_t j = 0; j < hz.size(); ++j)
    fit.amplitudes.push_back(std::hypot(coefficient[2 * j], coefficient[2 * j + 1]));
  double energy = 0;
  for (std::size_t t = from; t < from + n; ++t) {
    double model = 0;
    for (std::size_t j = 0; j < k; ++j) model += coefficient[j] * basis(j, t);
    energy += (x[t] - model) * (x[t] - model);
  }
  fit.residualRms = std::sqrt(energy / static_cast<double>(n));
  return fit;
}

struct ChordCase {
  std::int32_t rate;
  std::vector<int> keys;
};

class OversampledChord : public testing::TestWithParam<ChordCase> {
 protected:
  TempFolder folder_;
};

// Each note of a chord sounds at its own pitch, a sine of 5 V shaped by the two boundary filters'
// pass band (|H|^2 between -2 dB and 0 dB for the 5-pole filter), and nothing else sounds: not one
// tone at the sum of the pitches, nor silence.
TEST_P(OversampledChord, EveryVoiceOfAChordPlaysAtItsOwnPitch) {
  const ChordCase& c = GetParam();
  const std::vector<float> right = PlayChord(
      BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject({WithOversampledOscillator(c.rate, 5)}),
                    folder_.Path(), "Chord.so"),
      c.keys, 40);
  ASSERT_EQ(right.size(), 40u * kFrames);
  std::vector<double> hz;
  for (const int key : c.keys) hz.push_back(KeyHz(key));
  const SineFit fit = FitSines(right, 4 * kFrames, 36 * kFrames, hz);
  for (std::size_t j = 0; j < hz.size(); ++j) {
    EXPECT_GT(fit.amplitudes[j], 0.5 * std::pow(10.0, -2.0 / 20)) << hz[j] << " Hz";
    EXPECT_LT(fit.amplitudes[j], 0.5 * 1.001) << hz[j] << " Hz";
  }
  EXPECT_LT(fit.residualRms, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Chords, OversampledChord,
                         testing::Values(ChordCase{2, {57, 64}}, ChordCase{4, {57, 64}},
                                         ChordCase{8, {57, 64}}, ChordCase{2, {57, 61, 64}},
                                         ChordCase{4, {57, 61, 64}}, ChordCase{8, {57, 61, 64}},
                                         ChordCase{2, {45, 52, 57, 61, 64, 69}},
                                         ChordCase{4, {45, 52, 57, 61, 64, 69}},
                                         ChordCase{8, {45, 52, 57, 61, 64, 69}}),
                         [](const auto& info) {
                           return "X" + std::to_string(info.param.rate) + "Voices" +
                                  std::to_string(info.param.keys.size());
                         });

struct HeldPitchCase {
  std::int32_t rate, filter;  // filter kNoFilterSetting: the structure has no filter setting
};

class OversampledHeldPitch : public testing::TestWithParam<HeldPitchCase> {
 protected:
  TempFolder folder_;
};

// A held note's pitch voltage crosses into the structure exactly: the oscillator inside plays
// 440 x 2^((key - 69) / 12) Hz to 0.01 cent at every factor and every filter order (while the
// images of the held voltage rang on, it played up to a semitone sharp).
TEST_P(OversampledHeldPitch, AHeldPitchPlaysInTuneAtEveryFactorAndFilterOrder) {
  const auto [rate, filter] = GetParam();
  constexpr int kKey = 76;  // 659.26 Hz, between two points of the pitch table
  const std::vector<float> right =
      PlayChord(BundleForTest(QUILLON_PLUGIN,
                              WritePlayThroughProject({WithOversampledOscillator(rate, filter)}),
                              folder_.Path(), "Held.so"),
                {kKey}, 90);
  ASSERT_EQ(right.size(), 90u * kFrames);
  const double cents =
      1200 * std::log2(MeasuredHz(right, 4 * kFrames, right.size(), kRate) / KeyHz(kKey));
  EXPECT_NEAR(cents, 0.0, 0.01);
}

INSTANTIATE_TEST_SUITE_P(FactorsAndOrders, OversampledHeldPitch, testing::ValuesIn([] {
                           std::vector<HeldPitchCase> cases;
                           for (const std::int32_t rate : {2, 3, 4, 8, 16, 32})
                             for (const std::int32_t filter : {3, 5, 7, 9, kNoFilterSetting})
                               cases.push_back({rate, filter});
                           return cases;
                         }()),
                         [](const auto& info) {
                           return "X" + std::to_string(info.param.rate) + "Filter" +
                                  std::to_string(info.param.filter);
                         });

}  // namespace
}  // namespace quillon::test::oversampled_project
