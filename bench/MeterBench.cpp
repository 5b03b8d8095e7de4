// The measuring and monitoring modules under a real engine, block by block: "Freq Analyser"
// (windowing and the 1024-point FFT once per 1024 samples, both spectra written) and
// "MIDI Monitor" formatting a burst of MIDI into console lines. "allocs" is the number of heap
// allocations per block: it must stay at 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/module/PinDatatype.h"
#include "modules/signal/ug_freq_anal.h"
#include "registry/ModuleFactory.h"
#include "tests/support/ModuleBench.h"

namespace quillon {
namespace {

constexpr std::int32_t kBlock = 96;

void BM_FreqAnalyserBlock(benchmark::State& state) {
  std::unique_ptr<ug_base> module(ModuleFactory::Instance().CreateDspObject(u"Freq Analyser"));
  std::vector<float> display(1024, -100.0f), bands(ug_freq_anal::kBands);
  static_cast<ug_freq_anal*>(module.get())->SetOutputBuffers(display.data(), bands.data());
  test::ModuleBench bench(std::move(module), {.hostBlock = kBlock, .capture = false});
  std::vector<float> input(4096);
  for (std::size_t i = 0; i < input.size(); ++i)
    input[i] = static_cast<float>(i % 37) * 0.01f - 0.18f;
  bench.SetStreaming(0, input);
  bench.Run(kBlock);
  const long before = bench::allocationCount();
  for (auto _ : state) bench.Run(kBlock);
  bench::reportAllocations(state, before);
}
BENCHMARK(BM_FreqAnalyserBlock);

void BM_MidiMonitorBurst(benchmark::State& state) {
  std::unique_ptr<ug_base> module(ModuleFactory::Instance().CreateDspObject(u"MIDI Monitor"));
  test::ModuleBench bench(std::move(module), {.hostBlock = kBlock, .capture = false});
  bench.Run(kBlock);
  const std::uint8_t messages[][3] = {{0x90, 60, 100}, {0xB3, 7, 5}, {0xE0, 0x7F, 0x7F}};
  const long before = bench::allocationCount();
  for (auto _ : state) {
    for (std::int32_t k = 0; k < state.range(0); ++k)
      bench.Module().QueueDataEvent(bench.Clock() + k % kBlock, 0, kDtMidi, messages[k % 3], 3);
    bench.Run(kBlock);
    bench.Shell().DspToGuiQueue().Reset();  // the GUI side keeps up
  }
  bench::reportAllocations(state, before);
}
BENCHMARK(BM_MidiMonitorBurst)->Arg(16)->Arg(128);

}  // namespace
}  // namespace quillon
