// 32 voices of one "Wave Player" in one engine, each streaming its own stereo file (a loop over
// nearly all of it, so none runs out) at the file's own pitch through the polling worker, gated by
// a streaming gate held high; once with 16-bit files, once with 32-bit float files. Timed beside a
// plain memcpy, per voice and host block, of the bytes the voice plays as the file holds them,
// from a window of the size of the player's memory of the file (its head cache and its ring),
// walked as the player walks it, into a block of that voice's own: ns per voice-sample of both,
// their ratio, the allocations per timed step, the samples the ring could not supply in time and
// the memory the 32 players hold (the module objects and their streams' buffers).
// Between timed steps the worker is let catch up, so that every step plays real samples (the
// bench runs far faster than real time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/BesideHandLoop.h"
#include "bench/support/StreamWindowCopy.h"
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
constexpr float kRate = 44100.0f;
constexpr std::int32_t kFrames = 4 * 44100;  // 700 KB or more a file: the worker's ring is in use
constexpr std::int32_t kLoopStart = 1000, kLoopEnd = kFrames - 1000;
constexpr std::int32_t kGate = 0, kFileName = 4;

test::RiffBytes FileData(int voice, int bits) {
  std::vector<float> s;
  s.reserve(2 * kFrames);
  for (int k = 0; k < kFrames; ++k) {
    s.push_back(0.5f * static_cast<float>(std::sin(k * 0.001 * (voice + 1))));
    s.push_back(static_cast<float>(k * (voice + 3) % 65536 - 32768) / 32768.0f);
  }
  if (bits == 32) return test::Float32(s);
  std::vector<std::int16_t> pcm(s.size());
  std::transform(s.begin(), s.end(), pcm.begin(),
                 [](float x) { return static_cast<std::int16_t>(std::lround(x * 32767.0f)); });
  return test::Pcm16(pcm);
}

// state.range(0): bits per sample of the files, 16 or 32 (float).
void BM_WavePlayers(benchmark::State& state) {
  const auto bits = static_cast<int>(state.range(0));
  WaveFileLayout layout;
  layout.channels = 2;
  layout.bits = bits;
  layout.sampleRate = 44100;
  layout.dataBytes = std::int64_t{kFrames} * layout.FrameBytes();
  test::TempFolder folder;
  bench::StreamWindowCopy plain({.frameBytes = layout.FrameBytes(),
                                 .headBytes = WaveStream::kCacheBytes,
                                 .ringBytes = WaveStream::RingBytesFor(layout, kRate),
                                 .loopStart = std::int64_t{kLoopStart} * layout.FrameBytes(),
                                 .loopEnd = std::int64_t{kLoopEnd} * layout.FrameBytes(),
                                 .hostBlock = kBlock});
  for (int v = 0; v < kVoices; ++v) {
    const test::RiffBytes data = FileData(v, bits);
    plain.Add(data);
    test::WriteFileBytes(
        folder / ("voice" + std::to_string(v) + ".wav"),
        test::WavFile(bits == 32 ? 3 : 1, 2, 44100, static_cast<std::uint16_t>(bits), data,
                      std::pair{kLoopStart, kLoopEnd}));
  }
  test::ModuleBench players(
      std::unique_ptr<ug_base>(ModuleFactory::Instance().CreateDspObject(u"Wave Player")),
      {.sampleRate = kRate,
       .hostBlock = kBlock,
       .voices = kVoices,
       .capture = false,
       .fixedInputs = {{kFileName, "voice0.wav"}}});
  // Each voice's own file, held by its own default-setter output.
  for (int v = 1; v < kVoices; ++v)
    players.Voice(v).Plug(kFileName)->connections.front()->from->SetValueFromText(
        "voice" + std::to_string(v) + ".wav");
  players.Shell().SetDataFolder(platform::Utf8ToUtf16(folder.Path().string() + "/"));
  players.SetStreaming(kGate, {1.0f});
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
  double held = 0;
  for (int v = 0; v < kVoices; ++v)
    held += static_cast<double>(sizeof(ug_wave_in) + sizeof(WaveStream) + stream(v)->HeldBytes());
  state.counters["players_MiB"] = held / (1024 * 1024);
}
BENCHMARK(BM_WavePlayers)->ArgName("bits")->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillon
