// 32 voices of one "Wave Player" in one engine, each streaming its own 16-bit stereo file (a loop
// over nearly all of it, so none runs out) at the file's own pitch through the polling worker,
// timed beside one plain memcpy a voice and block of the same sample bytes as the file holds them,
// from a window of 64 KiB that stays in cache as the player's memory of the file does: ns per
// voice-sample of both, their ratio, the allocations per timed step and the samples the ring
// could not supply in time. Between timed steps the worker is let catch up,
// so that every step plays real samples (the bench runs far faster than real time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/BesideHandLoop.h"
#include "engine/module/PlugConnection.h"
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
constexpr std::int32_t kLoopStart = 1000, kLoopEnd = kFrames - 1000;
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

// A real memcpy of the bytes a voice plays in a block, as the file holds them (16-bit stereo
// frames), from a 64 KiB window of the voice's file.
class PlainCopy {
 public:
  static constexpr std::int32_t kWindowFrames = 16384;
  void Add(const std::vector<std::int16_t>& file) {
    voices_.emplace_back(file.begin(), file.begin() + 2 * kWindowFrames);
  }
  void Run(std::int32_t samples) {
    for (std::int32_t b = 0; b < samples; b += kBlock) {
      for (const auto& frames : voices_) {
        std::memcpy(out_, frames.data() + 2 * at_, sizeof out_);
        benchmark::DoNotOptimize(out_);
      }
      at_ += kBlock;
      if (at_ + kBlock > kWindowFrames) at_ = 0;
    }
  }

 private:
  std::vector<std::vector<std::int16_t>> voices_;
  std::int16_t out_[2 * kBlock];
  std::int32_t at_ = 0;
};

void BM_WavePlayers(benchmark::State& state) {
  test::TempFolder folder;
  PlainCopy plain;
  for (int v = 0; v < kVoices; ++v) {
    const std::vector<std::int16_t> samples = FileSamples(v);
    plain.Add(samples);
    test::WriteFileBytes(
        folder / ("voice" + std::to_string(v) + ".wav"),
        test::WavFile(1, 2, 44100, 16, test::Pcm16(samples), std::pair{kLoopStart, kLoopEnd}));
  }
  test::ModuleBench players(
      std::unique_ptr<ug_base>(ModuleFactory::Instance().CreateDspObject(u"Wave Player")),
      {.sampleRate = 44100.0f,
       .hostBlock = kBlock,
       .voices = kVoices,
       .capture = false,
       .fixedInputs = {{kFileName, "voice0.wav"}}});
  // Each voice's own file, held by its own default-setter output.
  for (int v = 1; v < kVoices; ++v)
    players.Voice(v).Plug(kFileName)->connections.front()->from->SetValueFromText(
        "voice" + std::to_string(v) + ".wav");
  players.Shell().SetDataFolder(platform::Utf8ToUtf16(folder.Path().string() + "/"));
  auto stream = [&](int v) { return static_cast<ug_wave_in&>(players.Voice(v)).Stream(); };
  auto settle = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (int v = 0; v < kVoices && std::chrono::steady_clock::now() < deadline;)
      if (stream(v)->CaughtUp())
        ++v;
      else
        std::this_thread::sleep_for(std::chrono::microseconds(50));
  };
  players.Run(kBlock);
  settle();
  const long allocationsBefore = bench::allocationCount();
  TimeBesideHandLoop(
      state, kVoices, kChunk, [&](std::int32_t n) { players.Run(n); },
      [&](std::int32_t n) { plain.Run(n); }, settle);
  bench::reportAllocations(state, allocationsBefore);
  double underruns = 0;
  for (int v = 0; v < kVoices; ++v) underruns += static_cast<double>(stream(v)->Underruns());
  state.counters["underruns"] = underruns;
}
BENCHMARK(BM_WavePlayers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon
