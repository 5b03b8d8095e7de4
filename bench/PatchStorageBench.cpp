// Storing patch values: the fixed-size path runs on the audio thread and must not allocate;
// a variable-size slot must not reallocate while the byte count stays the same.
// "allocs" is the number of heap allocations per stored value.

#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"
#include "engine/patch/PatchStorage.h"

namespace quillon {
namespace {

using bench::allocationCount;
using bench::reportAllocations;

void BM_FixedSetValue(benchmark::State& state) {
  PatchStorageFixedSize storage(128, 4);
  float value = 0.0f;
  std::int32_t program = 0;
  const long before = allocationCount();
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
  const long before = allocationCount();
  for (auto _ : state) {
    ++text[0];
    benchmark::DoNotOptimize(storage.SetValue(text, sizeof text, 0));
  }
  reportAllocations(state, before);
}
BENCHMARK(BM_VariableSetValueSameSize);

}  // namespace
}  // namespace quillon
