#pragma once
// The engine's own pseudo-random numbers. Nothing in the engine draws from the C library's rand()
// or from the calendar: every generator is seeded from one process-wide seed source, so a test can
// fix the seeds of everything it builds.

#include <cstdint>

namespace quillon {

// A 64-bit linear congruential generator that answers with the high 32 bits of its state (the low
// bits of such a generator repeat with short periods). One thread at a time.
class SeededRandom {
 public:
  explicit SeededRandom(std::uint64_t seed) : state_(seed) {}
  // Seeded from NextSeed().
  SeededRandom();

  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 32);
  }

 private:
  std::uint64_t state_;
};

// Any thread. A fresh seed for an object built without one: successive seeds of one sequence that
// starts from the steady clock at the first call, or from the seed given to SetSeedSequence.
std::uint64_t NextSeed();
// Any thread; for tests. Restarts the seed sequence from `seed`, so that everything built
// afterwards draws the same numbers on every run.
void SetSeedSequence(std::uint64_t seed);

}  // namespace quillon
