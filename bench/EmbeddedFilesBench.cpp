// Loading quillon.so whose project references one embedded file many times (each further
// reference takes two bytes of the bundle): the time from loading the library to a constructed
// instance, and the peak resident memory the process reached while loading. Arguments: the file's
// size in KiB and the number of references; 40 KiB x 2,000,000 makes a 4 MB bundle, 2 KiB x 500,000
// a 1 MB one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/bundle/Bundler.h"

namespace quillon {
namespace {

double PeakResidentMegabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LoadFileReferencedManyTimes(benchmark::State& state) {
  const auto kib = static_cast<std::size_t>(state.range(0));
  const auto references = static_cast<std::size_t>(state.range(1));
  test::PlayThroughOptions options;
  options.header = [&](projectwriter::ArchiveModel& model, projectwriter::ProjectHeader& header) {
    const auto& file = projectwriter::MakeEmbeddedFile(model, u"Loop.wav", std::vector<std::uint8_t>(kib * 1024, 0x5A));
    header.embeddedFiles.assign(references, &file);
  };
  const test::TempFolder folder;
  const auto library = folder / "Referenced.so";
  std::string error;
  if (!tools::BundleProject(QUILLON_PLUGIN, test::WritePlayThroughProject(options), library, error))
    throw std::runtime_error(error);
  const double before = PeakResidentMegabytes();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    test::InProcessHost host;
    if (!host.load(library)) throw std::runtime_error(host.error());
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["bundle_MB"] = static_cast<double>(std::filesystem::file_size(library)) / 1e6;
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
