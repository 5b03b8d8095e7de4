// "Phase Dist Osc" under a real engine, 1, 16 and 64 voices, timed beside a hand-written loop of
// the same work (the same phase transfer, one table read and the DC tracker per sample) in the
// same run: counters give ns per voice-sample of both and their ratio. Cases: a Saw alone with a
// static pitch; Square and Reso2 in turn (a resonant wave every other cycle) with the depth
// moving; and the pitch streaming, which costs the pitch law each sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BesideHandLoop.h"
#include "modules/signal/OscTables.h"
#include "modules/signal/PhaseDistortion.h"
#include "modules/signal/ug_oscillator_pd.h"
#include "registry/ModuleFactory.h"
#include "tests/support/ModuleBench.h"

namespace quillon {
namespace {

using Pd = ug_oscillator_pd;
constexpr std::int32_t kBlock = 96;
constexpr std::int32_t kChunk = 960;  // samples per timed step
constexpr float kSampleRate = 44100.0f;
constexpr std::size_t kInputLength = 1 << 16;

struct Case {
  std::int16_t wave1, wave2;
  bool depthMoves, pitchStreams;
};
constexpr Case kCases[] = {{kPdSaw, kPdNone, false, false},
                           {kPdSquare, kPdReso2, true, false},
                           {kPdSaw, kPdNone, false, true}};

std::vector<float> Wobble(float centre, float swing, float rate) {
  std::vector<float> x(kInputLength);
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = centre + swing * std::sin(rate * static_cast<float>(i));
  return x;
}

// The same work by hand: per voice a phase, a shaper and a tracker over the shared cosine.
class HandPd {
 public:
  HandPd(const Case& c, std::int32_t voices, const float* cosine, const float* pitchTable,
         const std::vector<float>& pitch, const std::vector<float>& depth)
      : voices_(static_cast<std::size_t>(voices)),
        cosine_(cosine),
        pitchTable_(pitchTable),
        pitchStreams_(c.pitchStreams),
        pitch_(pitch),
        depth_(depth) {
    for (Voice& v : voices_) v.shaper.Build(c.wave1, c.wave2);
  }
  void Run(std::int32_t samples) {
    const float c = 2.0f * std::sin(21.99115f / kSampleRate);
    increment_ = PitchToIncrement(pitchTable_, pitch_[0], 0, kSampleRate);
    for (std::int32_t b = 0; b < samples;
         b += kBlock, at_ = (at_ + kBlock) % (kInputLength - kBlock)) {
      for (Voice& v : voices_) {
        for (std::int32_t i = 0; i < kBlock; ++i) {
          const float a = v.shaper.Sample(v.phase, ClampPdDepth(depth_[at_ + i]), cosine_);
          out_[i] = a - v.dc;
          v.dc -= (v.dc - a) * c;
          const std::uint32_t increment =
              pitchStreams_ ? PitchToIncrement(pitchTable_, pitch_[at_ + i], 0, kSampleRate)
                            : increment_;
          const std::uint32_t next = v.phase + increment;
          if (next < v.phase) v.shaper.NextSlot();
          v.phase = next;
        }
        benchmark::DoNotOptimize(out_);
      }
    }
  }

 private:
  struct Voice {
    PdShaper shaper;
    std::uint32_t phase = 0;
    float dc = 0.0f;
  };
  std::vector<Voice> voices_;
  const float* cosine_;
  const float* pitchTable_;
  bool pitchStreams_;
  std::uint32_t increment_ = 0;
  const std::vector<float>& pitch_;
  const std::vector<float>& depth_;
  float out_[kBlock];
  std::size_t at_ = 0;
};

void BM_PhaseDistOsc(benchmark::State& state) {
  const Case& c = kCases[state.range(0)];
  const auto voices = static_cast<std::int32_t>(state.range(1));
  const test::ModuleBench::Options options{kSampleRate, kBlock, {}, voices, false};
  test::ModuleBench bench(
      std::unique_ptr<ug_base>(ModuleFactory::Instance().CreateDspObject(u"Phase Dist Osc")),
      options);
  const std::vector<float> depth =
      c.depthMoves ? Wobble(0.5f, 0.45f, 0.0003f) : std::vector<float>(kInputLength, 0.5f);
  bench.SetValueText(Pd::kWave1, std::to_string(c.wave1));
  bench.SetValueText(Pd::kWave2, std::to_string(c.wave2));
  if (c.depthMoves)
    bench.SetStreaming(Pd::kDepth, depth);
  else
    bench.SetStatic(Pd::kDepth, 0.5f);
  const std::vector<float> pitch =
      c.pitchStreams ? Wobble(0.5f, 0.05f, 0.0001f) : std::vector<float>(kInputLength, 0.5f);
  if (c.pitchStreams)
    bench.SetStreaming(Pd::kPitch, pitch);
  else
    bench.SetStatic(Pd::kPitch, 0.5f);
  bench.Run(kBlock);  // opens the module and its tables

  WaveFamily cosine;
  cosine.Open(bench.Module(), kWaveCosine, true);
  SharedTable pitchLookup;
  const float* pitchTable = OpenOscPitchTable(bench.Module(), pitchLookup);
  HandPd hand(c, voices, WaveSamples(cosine.Table(0)), pitchTable, pitch, depth);
  TimeBesideHandLoop(
      state, voices, kChunk, [&](std::int32_t n) { bench.Run(n); },
      [&](std::int32_t n) { hand.Run(n); });
}
BENCHMARK(BM_PhaseDistOsc)
    ->ArgNames({"case", "voices"})
    ->ArgsProduct({{0, 1, 2}, {1, 16, 64}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon
