// One synthesizer voice, "Oscillator" (saw at 440 Hz) -> "ADSR" (a gate of 0.1 s on, 0.1 s off)
// -> "VCA" (exponential curve), for 1, 16 and 64 voices under a real engine, timed beside a
// hand-written loop of the same work in the same run: a table saw, a linear-segment envelope and
// an interpolated curve lookup per sample. Counters give ns per voice-sample of both and their
// ratio. Released voices whose signals have gone static (envelope and VCA asleep, oscillator
// suspended with its voice) are timed too: they should cost next to nothing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/BesideHandLoop.h"
#include "modules/signal/OscTables.h"
#include "registry/ModuleFactory.h"
#include "tests/support/ModuleBench.h"

namespace quillon {
namespace {

constexpr std::int32_t kBlock = 96;
constexpr std::int32_t kChunk = 960;  // samples per timed step
constexpr std::int32_t kGateHalf = 4410;
constexpr float kSampleRate = 44100.0f;

std::vector<float> Gate() {
  std::vector<float> g(2 * kGateHalf, 0.0f);
  std::fill(g.begin(), g.begin() + kGateHalf, 1.0f);
  return g;
}

// The three modules, each with `voices` instances; the envelope and the VCA take their streaming
// inputs from buffers shaped like what the voice would feed them.
struct ModuleVoices {
  explicit ModuleVoices(std::int32_t voices) {
    const test::ModuleBench::Options options{kSampleRate, kBlock, {}, voices, false};
    osc = Make(u"Oscillator", options);
    osc->SetStatic(0, 0.5f);
    osc->SetValueText(2, "1");
    adsr = Make(u"ADSR", options);
    adsr->SetStreaming(0, Repeat(Gate()));
    vca = Make(u"VCA", options);
    std::vector<float> saw(1 << 16), envelope(1 << 16);
    for (std::size_t i = 0; i < saw.size(); ++i) {
      saw[i] = std::fmod(i * 440.0f / kSampleRate, 1.0f) - 0.5f;
      envelope[i] = 0.7f + 0.3f * std::sin(i * 0.001f);
    }
    vca->SetStreaming(0, saw);
    vca->SetStreaming(1, envelope);
  }
  static std::unique_ptr<test::ModuleBench> Make(std::u16string_view id,
                                                 const test::ModuleBench::Options& options) {
    std::unique_ptr<ug_base> module(ModuleFactory::Instance().CreateDspObject(id));
    return std::make_unique<test::ModuleBench>(std::move(module), options);
  }
  static std::vector<float> Repeat(const std::vector<float>& one) {
    std::vector<float> many;
    while (many.size() < (1u << 20)) many.insert(many.end(), one.begin(), one.end());
    return many;
  }
  void Run(std::int32_t samples) {
    osc->Run(samples);
    adsr->Run(samples);
    vca->Run(samples);
  }
  std::unique_ptr<test::ModuleBench> osc, adsr, vca;
};

// The same work by hand: table saw, linear attack/decay/release at the ADSR's default rates,
// gain through a 1202-entry exponential curve.
class HandVoices {
 public:
  explicit HandVoices(std::int32_t voices) : v_(voices), gate_(Gate()) {
    for (std::int32_t j = 0; j < kWaveSamples; ++j) {
      float s = 0;
      for (int n = 1; n <= 36; ++n) s -= 0.32f / n * std::sin(n * j * 6.2831855f / 512);
      saw_[j] = s;
    }
    const double k = 1 / (1 - std::exp(-3.0));
    for (int i = 0; i < 1202; ++i)
      curve_[i] = static_cast<float>(1 - k * (1 - std::exp(3 * (i * 0.0025 - 1))));
  }
  void Run(std::int32_t samples) {
    const std::uint32_t inc = static_cast<std::uint32_t>(440.0 * 4294967296.0 / kSampleRate);
    for (std::int32_t b = 0; b < samples; b += kBlock) {
      for (Voice& v : v_) {
        for (std::int32_t i = 0; i < kBlock; ++i) {
          const bool high = gate_[(t_ + i) % gate_.size()] > 0;
          if (high && !v.gate) v.segment = 0;
          if (!high && v.gate) v.segment = 2;
          v.gate = high;
          if (v.segment == 0 && (v.level += 1 / 434.0f) >= 1) v.level = 1, v.segment = 1;
          if (v.segment == 1 && (v.level -= 1 / 13890.7f) <= 0.7f) v.level = 0.7f, v.segment = 3;
          if (v.segment == 2 && (v.level -= 1 / 6945.4f) <= 0) v.level = 0, v.segment = 3;
          const float p = v.level * 400;
          const auto k = static_cast<std::int32_t>(p);
          const float gain = curve_[k] + (curve_[k + 1] - curve_[k]) * (p - k);
          out_[i] = ReadWave(saw_, v.phase) * gain;
          v.phase += inc;
        }
        benchmark::DoNotOptimize(out_);
      }
      t_ += kBlock;
    }
  }

 private:
  struct Voice {
    std::uint32_t phase = 0;
    float level = 0;
    int segment = 3;
    bool gate = false;
  };
  std::vector<Voice> v_;
  std::vector<float> gate_;
  std::size_t t_ = 0;
  float saw_[kWaveSamples];
  float curve_[1202];
  float out_[kBlock];
};

void BM_VoiceBesideHandLoop(benchmark::State& state) {
  const auto voices = static_cast<std::int32_t>(state.range(0));
  ModuleVoices modules(voices);
  HandVoices hand(voices);
  TimeBesideHandLoop(
      state, voices, kChunk, [&](std::int32_t n) { modules.Run(n); },
      [&](std::int32_t n) { hand.Run(n); });
}
BENCHMARK(BM_VoiceBesideHandLoop)->Arg(1)->Arg(16)->Arg(64);

// 64 released voices gone static: the envelopes hold 0 and sleep, the VCAs see a static 0 volume
// and sleep, the oscillators are suspended with their voice (what the voice monitor brings about).
void BM_ReleasedSilentVoices(benchmark::State& state) {
  constexpr std::int32_t kVoices = 64;
  ModuleVoices modules(kVoices);
  modules.adsr->SetStatic(0, 0.0f, 0);
  modules.vca->SetStatic(1, 0.0f, 0);
  modules.Run(kChunk);
  for (std::int32_t v = 0; v < kVoices; ++v) modules.osc->Voice(v).Suspend(modules.osc->Clock());
  modules.Run(kChunk);
  for (auto _ : state) modules.Run(kChunk);
  state.counters["ns_per_voice_sample"] = benchmark::Counter(
      static_cast<double>(kChunk) * kVoices,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["asleep"] = modules.adsr->IsSleeping() && modules.vca->IsSleeping();
}
BENCHMARK(BM_ReleasedSilentVoices);

}  // namespace
}  // namespace quillon
