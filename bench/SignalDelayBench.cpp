// "Delay" under a real engine with its delay time changed before every block, alternating between
// a short and a long line: the line is cleared to the new length on the audio thread, from memory
// taken when the module opened. "allocs" is the number of heap allocations per block: it must
// stay at 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/module/PinDatatype.h"
#include "registry/ModuleFactory.h"
#include "tests/support/ModuleBench.h"

namespace quillon {
namespace {

constexpr std::int32_t kBlock = 96;
constexpr std::int32_t kSignalIn = 0, kDelayTime = 3;

void BM_DelayTimeChangedEveryBlock(benchmark::State& state) {
  std::unique_ptr<ug_base> delay(ModuleFactory::Instance().CreateDspObject(u"Delay"));
  test::ModuleBench bench(std::move(delay), {.hostBlock = kBlock, .capture = false});
  std::vector<float> input(kBlock * 4);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = (i % 7) * 0.01f;
  bench.SetStreaming(kSignalIn, input);
  bench.Run(kBlock);
  const float seconds[2] = {0.05f, static_cast<float>(state.range(0))};
  std::int64_t n = 0;
  const long before = bench::allocationCount();
  for (auto _ : state) {
    const float t = seconds[n++ & 1];
    bench.Module().QueueDataEvent(bench.Clock(), kDelayTime, kDtFloat, &t, sizeof t);
    bench.Run(kBlock);
  }
  bench::reportAllocations(state, before);
}
BENCHMARK(BM_DelayTimeChangedEveryBlock)->Arg(1)->Arg(10);

}  // namespace
}  // namespace quillon
