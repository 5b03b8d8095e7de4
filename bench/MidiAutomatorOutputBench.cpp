// "MIDI Automator Output" turning parameter changes into MIDI on the audio thread: a SysEx
// pattern, the bender and a note gate per block, the way the patch automator calls it. "allocs" is
// the number of heap allocations per block: it must stay at 0.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

#include "bench/support/AllocationCounter.h"
#include "modules/control/ug_patch_automator_out.h"
#include "tests/support/ModuleBench.h"

namespace quillon {
namespace {

constexpr std::int32_t kBlock = 96;
constexpr std::int32_t kSysex = 0x05000000, kBender = 0x06000000, kGate = 0x14000000 + 60;

void BM_ParameterChangesToMidi(benchmark::State& state) {
  test::ModuleBench bench(std::make_unique<ug_patch_automator_out>(),
                          {.hostBlock = kBlock, .capture = false});
  auto& out = static_cast<ug_patch_automator_out&>(bench.Module());
  bench.Run(kBlock);
  const std::u16string pattern = u"F0 41 10 42 12 40 00 7F vv SS F7";
  std::int32_t sysexCell = INT_MAX, benderCell = INT_MAX, gateCell = INT_MAX;
  std::int64_t n = 0;
  const long before = bench::allocationCount();
  for (auto _ : state) {
    const float value = static_cast<float>(n++ % 128) / 127.0f;
    out.SendControllerForParameter(value, 60, kSysex, pattern, 0, &sysexCell);
    out.SendControllerForParameter(value, 0, kBender, u"", 0, &benderCell);
    out.SendControllerForParameter(n & 1 ? 1.0f : 0.0f, 60, kGate, u"", 0, &gateCell);
    bench.Run(kBlock);  // the messages reach the module the output drives
  }
  bench::reportAllocations(state, before);
}
BENCHMARK(BM_ParameterChangesToMidi);

}  // namespace
}  // namespace quillon
