/*
 * Turns one shared atomic counter into seeds, stepping it by a fixed amount for each draw and
 * scrambling the result.
 */
#include "engine/random/SeededRandom.h"

#include <atomic>
#include <chrono>

namespace quillon {
namespace {

constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ull;

std::uint64_t clockSeed() {
  return static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

std::atomic<std::uint64_t>& sequence() {
  // A function-local static is built at first use, so generators constructed during static
  // initialisation find it ready.
  static std::atomic<std::uint64_t> counter{clockSeed()};
  return counter;
}

// SplitMix64's output function: neighbouring counters give unrelated seeds.
std::uint64_t mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace

SeededRandom::SeededRandom() : state_(NextSeed()) {}

std::uint64_t NextSeed() {
  // fetch_add returns the value before the step, so the constant is added again to mix the stepped
  // one.
  return mix(sequence().fetch_add(kGoldenGamma, std::memory_order_relaxed) + kGoldenGamma);
}

void SetSeedSequence(std::uint64_t seed) { sequence().store(seed, std::memory_order_relaxed); }

}  // namespace quillon
