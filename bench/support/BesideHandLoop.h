#pragma once
// Times the engine's modules beside a hand-written loop of the same work, alternately in the
// same run so both see the same machine state. Counters: ns per voice-sample of both and their
// ratio. An optional `settle()` runs before each timed pair, outside the time (a worker thread
// catching up, say).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace quillon {

// `runModules(samples)` and `runHand(samples)` each render `chunk` samples of `voices` voices.
template <typename RunModules, typename RunHand, typename Settle = void (*)()>
void TimeBesideHandLoop(
    benchmark::State& state, std::int32_t voices, std::int32_t chunk, RunModules runModules,
    RunHand runHand, Settle settle = [] {}) {
  using Clock = std::chrono::steady_clock;
  runModules(chunk);
  runHand(chunk);
  double moduleNs = 0, handNs = 0;
  for (auto _ : state) {
    settle();
    const auto t0 = Clock::now();
    runModules(chunk);
    const auto t1 = Clock::now();
    runHand(chunk);
    const auto t2 = Clock::now();
    moduleNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    handNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double voiceSamples = static_cast<double>(state.iterations()) * chunk * voices;
  state.counters["module_ns"] = moduleNs / voiceSamples;
  state.counters["hand_ns"] = handNs / voiceSamples;
  state.counters["ratio"] = moduleNs / handNs;
}

}  // namespace quillon
