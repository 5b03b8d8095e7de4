// Loading SoundFont banks and changing a channel's preset. A half-megabyte bank whose tables
// overlap (goal: loaded in under a second; work linear in the file) and the General MIDI bank
// Debian ships (about 6 MB; goal: about 0.1 s); a preset change, which runs on the audio thread
// while an engine plays, in ns (goal: a table swap, no allocation); a sparse file whose samples
// claim 1000 MB, loaded from disk (goal: the samples held once, about 1000 MB more at the peak,
// and read once).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/soundfont/SoundFontBank.h"
#include "tests/support/SoundFontFiles.h"
#include "tests/support/TempFolder.h"

#include <sys/resource.h>

namespace quillon {
namespace {

const char kDebianBank[] = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::vector<std::uint8_t> DebianBank() {
  std::ifstream in(kDebianBank, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Load(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return state.SkipWithError("no bank (timgm6mb-soundfont not installed?)");
  for (auto _ : state) {
    SoundFontBank bank;
    if (bank.Load(bytes)) return state.SkipWithError("the bank did not load");
    benchmark::DoNotOptimize(bank.ResolveSteps());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_SoundFontLoadOverlappingHalfMegabyte(benchmark::State& state) {
  Load(state, test::OverlappingSoundFont(512 << 10));
}
BENCHMARK(BM_SoundFontLoadOverlappingHalfMegabyte)->Unit(benchmark::kMillisecond);

void BM_SoundFontLoadDebianBank(benchmark::State& state) { Load(state, DebianBank()); }
BENCHMARK(BM_SoundFontLoadDebianBank)->Unit(benchmark::kMillisecond);

void BM_SoundFontLoadSparseThousandMegabyteFile(benchmark::State& state) {
  const test::TempFolder folder;
  test::WriteSparseSoundFont(folder / "big.sf2", 1000u << 20, 0);
  auto peakKb = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss);
  };
  const double before = peakKb();
  for (auto _ : state) {
    SoundFontBank bank;
    if (bank.LoadFile(folder / "big.sf2")) return state.SkipWithError("the bank did not load");
    benchmark::DoNotOptimize(bank.Samples().data());
  }
  state.counters["peak_MB_more"] = (peakKb() - before) / 1024.0;
}
BENCHMARK(BM_SoundFontLoadSparseThousandMegabyteFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every program of bank 0 in turn on channel 0, then a note's zone looked up, as the audio thread
// does when a program change arrives and the next note starts.
void BM_SoundFontPresetChange(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = DebianBank();
  auto bank = std::make_unique<SoundFontBank>();
  if (bytes.empty() || bank->Load(bytes)) return state.SkipWithError("no bank");
  bank->SetChannelBank(0, 0);
  std::int32_t program = 0;
  const long before = bench::allocationCount();
  for (auto _ : state) {
    program = (program + 1) & 127;
    bank->SetChannelProgram(0, program);
    benchmark::DoNotOptimize(bank->FindZone(0, 60, 100));
  }
  bench::reportAllocations(state, before);
}
BENCHMARK(BM_SoundFontPresetChange);

}  // namespace
}  // namespace quillon
