// 32 "Wave Player" modules, each streaming its own 16-bit stereo file (a loop over nearly all of
// it, so none runs out) at the file's own pitch through the polling worker, timed beside a plain
// copy of the same frames from memory into float outputs: ns per voice-sample of both, their
// ratio, the allocations per timed step and the samples the ring could not supply in time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/BesideHandLoop.h"
#include "modules/samples/ug_wave_in.h"
#include "platform/text/TextCodec.h"
#include "registry/ModuleFactory.h"
#include "tests/support/ModuleBench.h"
#include "tests/support/RiffFiles.h"
#include "tests/support/TempFolder.h"

namespace quillon {
namespace {

constexpr std::int32_t kVoices = 32;
constexpr std::int32_t kBlock = 96;
constexpr std::int32_t kChunk = 960;
constexpr std::int32_t kFrames = 4 * 44100;  // 700 KB a file: the worker's ring is in use
constexpr std::int32_t kFileName = 4;

std::vector<std::int16_t> FileSamples(int voice) {
  std::vector<std::int16_t> s;
  s.reserve(2 * kFrames);
  for (int k = 0; k < kFrames; ++k) {
    s.push_back(static_cast<std::int16_t>(std::lround(16000 * std::sin(k * 0.001 * (voice + 1)))));
    s.push_back(static_cast<std::int16_t>(k * (voice + 3)));
  }
  return s;
}

// The least any player does: each voice's frames from memory into two float outputs.
class HandCopy {
 public:
  explicit HandCopy(std::vector<std::vector<std::int16_t>> files) : files_(std::move(files)) {}
  void Run(std::int32_t samples) {
    for (std::int32_t b = 0; b < samples; b += kBlock) {
      for (const auto& file : files_) {
        const std::int16_t* frames = file.data() + 2 * at_;
        for (std::int32_t i = 0; i < kBlock; ++i) {
          left_[i] = frames[2 * i] * (0.5f / 32768.0f);
          right_[i] = frames[2 * i + 1] * (0.5f / 32768.0f);
        }
        benchmark::DoNotOptimize(left_);
        benchmark::DoNotOptimize(right_);
      }
      at_ = (at_ + kBlock) % (kFrames - kBlock);
    }
  }

 private:
  std::vector<std::vector<std::int16_t>> files_;
  float left_[kBlock];
  float right_[kBlock];
  std::int32_t at_ = 0;
};

void BM_WavePlayers(benchmark::State& state) {
  test::TempFolder folder;
  std::vector<std::vector<std::int16_t>> files;
  std::vector<std::unique_ptr<test::ModuleBench>> players;
  for (int v = 0; v < kVoices; ++v) {
    files.push_back(FileSamples(v));
    const std::string name = "voice" + std::to_string(v) + ".wav";
    test::WriteFileBytes(
        folder / name, test::WavFile(1, 2, 44100, 16, test::Pcm16(files.back()),
                                     std::pair{1000u, static_cast<std::uint32_t>(kFrames - 1000)}));
    test::ModuleBench::Options options{.sampleRate = 44100.0f,
                                       .hostBlock = kBlock,
                                       .capture = false,
                                       .fixedInputs = {{kFileName, name}}};
    players.push_back(std::make_unique<test::ModuleBench>(
        std::unique_ptr<ug_base>(ModuleFactory::Instance().CreateDspObject(u"Wave Player")),
        options));
    players.back()->Shell().SetDataFolder(platform::Utf8ToUtf16(folder.Path().string() + "/"));
    players.back()->Run(kBlock);
  }
  HandCopy hand(files);
  const long allocationsBefore = bench::allocationCount();
  TimeBesideHandLoop(
      state, kVoices, kChunk,
      [&](std::int32_t n) {
        for (auto& p : players) p->Run(n);
      },
      [&](std::int32_t n) { hand.Run(n); });
  bench::reportAllocations(state, allocationsBefore);
  double underruns = 0;
  for (auto& p : players)
    underruns += static_cast<double>(static_cast<ug_wave_in&>(p->Module()).Stream()->Underruns());
  state.counters["underruns"] = underruns;
}
BENCHMARK(BM_WavePlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon
