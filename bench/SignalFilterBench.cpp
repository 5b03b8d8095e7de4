// The ladder ("Moog Filter") and the state-variable filter ("SV Filter") under a real engine, one
// instance and 64 voices, each timed beside a hand-written loop of the same difference equations
// on the same input in the same run: counters give ns per voice-sample of both and their ratio
// (aim: at most 1.5). A filter asleep on a static input is timed too: it should cost next to
// nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/module/DspFactory.h"
#include "registry/ModuleFactory.h"
#include "tests/support/ModuleBench.h"

namespace quillon {
namespace {

constexpr std::int32_t kBlock = 96;
constexpr std::int32_t kChunk = 960;  // samples per timed step
constexpr float kSampleRate = 44100.0f;

std::vector<float> Noise(std::size_t n) {
  std::vector<float> x(n);
  std::uint32_t seed = 1;
  for (float& v : x) {
    seed = seed * 1664525u + 1013904223u;
    v = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  }
  return x;
}

// The ladder at pitch 5 V (440 Hz) and resonance 5 V, by hand, one state per voice.
class HandLadder {
 public:
  HandLadder(std::int32_t voices, const std::vector<float>& input) : input_(input), s_(voices) {
    const float e = 2.0f * 440.0f / kSampleRate;
    k_ = 3.6f * e - 1.6f * e * e - 1.0f;
    p_ = (k_ + 1.0f) * 0.5f;
    r_ = std::exp((1.0f - p_) * 1.386249f) * 0.5f;
  }
  void Run(std::int32_t samples) {
    for (std::int32_t b = 0; b < samples; b += kBlock, at_ = (at_ + kBlock) % input_.size()) {
      const float* x = input_.data() + at_;
      for (State& s : s_) {
        float y1 = s.y1, y2 = s.y2, y3 = s.y3, y4 = s.y4;
        float ox = s.ox, o1 = s.o1, o2 = s.o2, o3 = s.o3;
        for (std::int32_t i = 0; i < kBlock; ++i) {
          const float g = x[i] - r_ * y4;
          y1 = (g + ox) * p_ - k_ * y1;
          y2 = (y1 + o1) * p_ - k_ * y2;
          y3 = (y2 + o2) * p_ - k_ * y3;
          const float t = (y3 + o3) * p_ - k_ * y4;
          const float c = t - t * t * t * (1.0f / 6.0f);
          y4 = std::signbit(c) == std::signbit(t) ? c : 0.0f;
          ox = g;
          o1 = y1;
          o2 = y2;
          o3 = y3;
          out_[i] = y4;
        }
        s = {y1, y2, y3, y4, ox, o1, o2, o3};
        benchmark::DoNotOptimize(out_);
      }
    }
  }

 private:
  struct State {
    float y1 = 0, y2 = 0, y3 = 0, y4 = 0, ox = 0, o1 = 0, o2 = 0, o3 = 0;
  };
  const std::vector<float>& input_;
  std::vector<State> s_;
  float k_, p_, r_;
  float out_[kBlock];
  std::size_t at_ = 0;
};

// The state-variable filter at 440 Hz and resonance 5 V with all four outputs, by hand.
class HandStateVariable {
 public:
  HandStateVariable(std::int32_t voices, const std::vector<float>& input)
      : input_(input), s_(voices) {}
  void Run(std::int32_t samples) {
    for (std::int32_t b = 0; b < samples; b += kBlock, at_ = (at_ + kBlock) % input_.size()) {
      const float* x = input_.data() + at_;
      for (State& s : s_) {
        float lp = s.lp, bp = s.bp;
        for (std::int32_t i = 0; i < kBlock; ++i) {
          lp += f_ * bp;
          const float hp = x[i] - q_ * bp - lp;
          bp += f_ * hp;
          lowPass_[i] = lp;
          highPass_[i] = hp;
          bandPass_[i] = bp;
          bandReject_[i] = hp + lp;
        }
        s = {lp, bp};
        benchmark::DoNotOptimize(lowPass_);
        benchmark::DoNotOptimize(highPass_);
        benchmark::DoNotOptimize(bandPass_);
        benchmark::DoNotOptimize(bandReject_);
      }
    }
  }

 private:
  struct State {
    float lp = 0, bp = 0;
  };
  const std::vector<float>& input_;
  std::vector<State> s_;
  const float f_ = 6.2831855f * 440.0f / kSampleRate, q_ = 1.0f;
  float lowPass_[kBlock], highPass_[kBlock], bandPass_[kBlock], bandReject_[kBlock];
  std::size_t at_ = 0;
};

std::unique_ptr<test::ModuleBench> MakeBench(std::u16string_view id, std::int32_t voices) {
  std::unique_ptr<ug_base> module(ModuleFactory::Instance().CreateDspObject(id));
  return std::make_unique<test::ModuleBench>(
      std::move(module), test::ModuleBench::Options{kSampleRate, kBlock, {}, voices, false});
}

template <class Hand>
void ModuleBesideHandLoop(benchmark::State& state, std::u16string_view id) {
  using Clock = std::chrono::steady_clock;
  const auto voices = static_cast<std::int32_t>(state.range(0));
  const std::vector<float> input = Noise(1 << 16);
  auto bench = MakeBench(id, voices);
  bench->SetStreaming(0, input);
  bench->Run(kChunk);
  Hand hand(voices, input);
  hand.Run(kChunk);
  double moduleNs = 0, handNs = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bench->Run(kChunk);
    const auto t1 = Clock::now();
    hand.Run(kChunk);
    const auto t2 = Clock::now();
    moduleNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    handNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double voiceSamples = static_cast<double>(state.iterations()) * kChunk * voices;
  state.counters["module_ns"] = moduleNs / voiceSamples;
  state.counters["hand_ns"] = handNs / voiceSamples;
  state.counters["ratio"] = moduleNs / handNs;
}

void BM_LadderBesideHandLoop(benchmark::State& state) {
  ModuleBesideHandLoop<HandLadder>(state, u"Moog Filter");
}
void BM_StateVariableBesideHandLoop(benchmark::State& state) {
  ModuleBesideHandLoop<HandStateVariable>(state, u"SV Filter");
}
BENCHMARK(BM_LadderBesideHandLoop)->Arg(1)->Arg(64);
BENCHMARK(BM_StateVariableBesideHandLoop)->Arg(1)->Arg(64);

// 64 voices of a filter whose input has gone static: once asleep the engine skips them.
void BM_SleepingFilters(benchmark::State& state, std::u16string_view id) {
  auto bench = MakeBench(id, 64);
  bench->Run(3 * 44100);  // static input: settles, holds a block, sleeps within seconds
  for (auto _ : state) bench->Run(kChunk);
  state.counters["ns_per_voice_sample"] = benchmark::Counter(
      static_cast<double>(kChunk) * 64,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["asleep"] = bench->IsSleeping();
}
BENCHMARK_CAPTURE(BM_SleepingFilters, ladder, u"Moog Filter");
BENCHMARK_CAPTURE(BM_SleepingFilters, state_variable, u"SV Filter");

}  // namespace
}  // namespace quillon
