// Loading quillon.so whose project references one embedded file many times (each further
// reference takes two bytes of the bundle): the time from loading the library to a constructed
// instance, and the peak resident memory the process reached while loading. Arguments: the file's
// size in KiB and the number of references; 40 KiB x 2,000,000 makes a 4 MB project, 2 KiB x
// 500,000 a 1 MB one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/bundle/Bundler.h"

namespace quillon {
namespace {

// Peak resident memory since the last reset (Linux keeps it in VmHWM; writing 5 to clear_refs
// resets it to the current size).
void ResetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

double PeakResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0.0;
}

void BM_LoadFileReferencedManyTimes(benchmark::State& state) {
  const auto kib = static_cast<std::size_t>(state.range(0));
  const auto references = static_cast<std::size_t>(state.range(1));
  test::PlayThroughOptions options;
  options.header = [&](projectwriter::ArchiveModel& model, projectwriter::ProjectHeader& header) {
    const auto& file = projectwriter::MakeEmbeddedFile(model, u"Loop.wav",
                                                       std::vector<std::uint8_t>(kib * 1024, 0x5A));
    header.embeddedFiles.assign(references, &file);
  };
  const test::TempFolder folder;
  const auto library = folder / "Referenced.so";
  std::string error;
  const std::vector<std::uint8_t> project = test::WritePlayThroughProject(options);
  if (!tools::BundleProject(QUILLON_PLUGIN, project, library, error))
    throw std::runtime_error(error);
  const double before = ResidentMegabytes();
  ResetPeakResident();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    test::InProcessHost host;
    if (!host.load(library)) throw std::runtime_error(host.error());
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["project_MB"] = static_cast<double>(project.size()) / 1e6;
  state.counters["peak_RSS_growth_MB"] = PeakResidentMegabytes() - before;
}

BENCHMARK(BM_LoadFileReferencedManyTimes)
    ->Args({40, 2'000'000})
    ->Args({2, 500'000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
}  // namespace quillon
