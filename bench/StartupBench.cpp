// Start-up through quillon.so: the time from effOpen to the end of the first processed block
// (sample rate, block size and resume in between, as hosts do), for the synthesizer voice project
// at its default 6 voices (argument 0), at 64 voices and at the largest polyphony, 160. "Cold" loads a fresh copy of the bundle for every
// iteration, so the process-wide shared tables start empty each time, as for the first instance
// in a host; "Warm" opens a further instance while another keeps the library loaded, as for the
// second instance of a project or a restart at another sample rate.
// "ColdSkin" times a fresh copy from the entry's call (the instance's creation, where the project
// is read) to the end of the first block, for a project that stores no skin (argument 0), one that
// stores its skin "Default" as saved projects do (1), and the demo, drawn in the plug-in's own
// look (2): an instance pays nothing for a look no editor has shown yet.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/bundle/Bundler.h"
#include "tools/demo/DemoProject.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon {
namespace {

constexpr std::int32_t kBlock = 512;

std::filesystem::path Bundle(const test::TempFolder& folder,
                             const std::vector<std::uint8_t>& project, const std::string& name) {
  const auto path = folder / (name + ".so");
  std::string error;
  if (!tools::BundleProject(QUILLON_PLUGIN, project, path, error)) throw std::runtime_error(error);
  return path;
}

std::filesystem::path Bundle(const test::TempFolder& folder, std::int32_t polyphony) {
  const std::int32_t reserve = polyphony > 128 ? 32 : 0;
  return Bundle(folder,
                projectwriter::WriteSynthProject(
                    {.midi = true, .polyphony = polyphony - reserve, .reserveVoices = reserve}),
                "Startup" + std::to_string(polyphony));
}

std::vector<std::uint8_t> SkinProject(std::int64_t which) {
  if (which == 2) return demo::WriteDemoProject();
  return test::WritePlayThroughProject({.skin = which == 1});
}

// Seconds from effOpen to the end of the first block of a host that has loaded its library.
double OpenToFirstBlock(test::InProcessHost& host) {
  const auto start = std::chrono::steady_clock::now();
  host.start();
  test::AudioBlock block = host.makeBlock(kBlock);
  host.run(block);
  const auto end = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(block.outputs[0][kBlock - 1]);
  return std::chrono::duration<double>(end - start).count();
}

std::unique_ptr<test::InProcessHost> Load(const std::filesystem::path& library, double sampleRate) {
  auto host = std::make_unique<test::InProcessHost>(test::HostOptions{.sampleRate = sampleRate});
  if (!host->load(library)) throw std::runtime_error(host->error());
  return host;
}

void BM_OpenToFirstBlockCold(benchmark::State& state) {
  const test::TempFolder folder;
  const auto bundle = Bundle(folder, static_cast<std::int32_t>(state.range(0)));
  std::int32_t copy = 0;
  for (auto _ : state) {
    const auto library = folder / ("Copy" + std::to_string(copy++) + ".so");
    std::filesystem::copy_file(bundle, library);
    auto host = Load(library, 44100.0);
    state.SetIterationTime(OpenToFirstBlock(*host));
    host.reset();
    std::filesystem::remove(library);
  }
}

void BM_LoadToFirstBlockColdSkin(benchmark::State& state) {
  const test::TempFolder folder;
  const auto bundle = Bundle(folder, SkinProject(state.range(0)), "Skin");
  std::int32_t copy = 0;
  for (auto _ : state) {
    const auto library = folder / ("Copy" + std::to_string(copy++) + ".so");
    std::filesystem::copy_file(bundle, library);
    const auto start = std::chrono::steady_clock::now();
    auto host = Load(library, 44100.0);
    OpenToFirstBlock(*host);
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    host.reset();
    std::filesystem::remove(library);
  }
}

void BM_OpenToFirstBlockWarm(benchmark::State& state) {
  const test::TempFolder folder;
  const auto bundle = Bundle(folder, static_cast<std::int32_t>(state.range(0)));
  auto keeper = Load(bundle, 44100.0);
  OpenToFirstBlock(*keeper);
  // Alternating rates: every instance after the first meets a rate it has not started at.
  double rate = 48000.0;
  for (auto _ : state) {
    auto host = Load(bundle, rate);
    state.SetIterationTime(OpenToFirstBlock(*host));
    rate = rate == 48000.0 ? 96000.0 : 48000.0;
  }
}

BENCHMARK(BM_OpenToFirstBlockCold)
    ->Arg(0)
    ->Arg(64)
    ->Arg(160)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_LoadToFirstBlockColdSkin)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_OpenToFirstBlockWarm)
    ->Arg(0)
    ->Arg(64)
    ->Arg(160)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace quillon
