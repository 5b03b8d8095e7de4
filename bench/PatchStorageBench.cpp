// Storing patch values: the fixed-size path runs on the audio thread and must not allocate;
// a variable-size slot must not reallocate while the byte count stays the same.
// "allocs" is the number of heap allocations per stored value.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/patch/PatchStorage.h"

namespace {
std::atomic<long> gAllocations{0};
}

// The counting operator new below takes its memory from malloc, so free is the matching release.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quillon {
namespace {

void reportAllocations(benchmark::State& state, long before) {
  state.counters["allocs"] = benchmark::Counter(
      static_cast<double>(gAllocations.load() - before), benchmark::Counter::kAvgIterations);
}

void BM_FixedSetValue(benchmark::State& state) {
  PatchStorageFixedSize storage(128, 4);
  float value = 0.0f;
  std::int32_t program = 0;
  const long before = gAllocations.load();
  for (auto _ : state) {
    value += 1.0f;
    benchmark::DoNotOptimize(storage.SetValue(&value, 4, program));
    program = (program + 1) & 127;
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_FixedSetValue);

void BM_VariableSetValueSameSize(benchmark::State& state) {
  PatchStorageVariableSize storage(128);
  char16_t text[16] = u"abcdefghijklmno";
  storage.SetValue(text, sizeof text, 0);
  const long before = gAllocations.load();
  for (auto _ : state) {
    ++text[0];
    benchmark::DoNotOptimize(storage.SetValue(text, sizeof text, 0));
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_VariableSetValueSameSize);

}  // namespace
}  // namespace quillon
