// Host values arriving every block through quillon.so: the demo project (an instrument whose
// "Cutoff", "Resonance" and "Volume" are host parameters) holding a three-note chord, 128-sample
// blocks at 44.1 kHz on the host's audio thread, which sets every host parameter to a new value
// before each block (automation playing), beside the same block without values. The plug-in is
// loaded, opened and resumed on another thread, the host's main thread, which then stays idle (the
// plug-in's own timer ticks). Counters: the block with values, the block without, and what one value costs.
// QUILLON_BENCH_PLUGIN names another build of the plug-in to time in place of the one beside.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/PluginBuild.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tools/bundle/Bundler.h"
#include "tools/demo/DemoProject.h"

namespace quillon {
namespace {

constexpr std::int32_t kBlock = 128;

std::filesystem::path DemoPlugin() {
  static test::TempFolder folder;
  const std::filesystem::path path = folder.Path() / "HostValuesBench.so";
  if (!std::filesystem::exists(path)) {
    std::string error;
    if (!tools::BundleProject(bench::PluginBuild(), demo::WriteDemoProject(), path, error))
      throw std::runtime_error(error);
  }
  return path;
}

double Seconds(test::InProcessHost& host, test::AudioBlock& block,
               std::span<const test::MidiEvent> events = {}) {
  const auto start = std::chrono::steady_clock::now();
  host.run(block, events);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_HostValuesEveryBlock(benchmark::State& state) {
  test::InProcessHost host({.blockSize = kBlock});
  bool loaded = false;
  std::thread mainThread([&] {  // the host's
    loaded = host.load(DemoPlugin());
    if (loaded) host.start();
  });
  mainThread.join();
  if (!loaded) throw std::runtime_error(host.error());
  test::AudioBlock block = host.makeBlock(kBlock);
  const test::MidiEvent chord[] = {
      {0, {0x90, 48, 100}}, {0, {0x90, 55, 100}}, {0, {0x90, 64, 100}}};
  Seconds(host, block, chord);
  const std::int32_t parameters = host.effect()->numParams;
  std::int64_t step = 0;
  double with = 0.0, without = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t i = 0; i < parameters; ++i)
      host.setParameter(i, static_cast<float>((step * 7 + i * 31) % 1000) / 1000.0f);
    ++step;
    host.run(block);
    with += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    without += Seconds(host, block);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["values_block_us"] = with / n * 1e6;
  state.counters["plain_block_us"] = without / n * 1e6;
  state.counters["ns_per_value"] = (with - without) / n / parameters * 1e9;
}
BENCHMARK(BM_HostValuesEveryBlock)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
}  // namespace quillon
