// 32 "Wave Player" modules through quillon.so as a host calls it: each plays its own 30-second
// stereo file at the file's own pitch, summed onto the host's outputs, the plug-in's polling
// worker filling their rings. The host calls a block each time real time reaches it (the worker
// has as long as in a live host, and the players meet memory as a live host leaves it), and times
// processReplacing in the calling thread's CPU time beside, in the same round, a plain memcpy of
// the bytes the players played, from windows as large as their memory of the files, walked as
// they walk them, and a block of the same project without the players (what the plug-in's block
// costs around them), each going first in turn. Counters, in ns per voice-sample, each the median
// of the rounds: the players' project (module_ns, and its wall time), the copy and the project
// without players (base_ns); the ratio of the first two, and the output samples that differ from
// the files' (frames the worker did not bring in time); the audio thread's allocations, locks,
// file and system calls per block from the second block on (the first starts the players: each
// asks the worker for its start).
// Args: bits of the files (16, or 32 for float), frames per host block. QUILLON_BENCH_PLUGIN
// names another build of the plug-in to time in place of the one built beside.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/AudioThreadCalls.h"
#include "bench/support/BenchHost.h"
#include "bench/support/PluginBuild.h"
#include "bench/support/StreamWindowCopy.h"
#include "modules/samples/WaveStream.h"
#include "platform/text/TextCodec.h"
#include "tests/plugin/support/ThreadCallWatch.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/RiffFiles.h"
#include "tests/support/TempFolder.h"
#include "tools/bundle/Bundler.h"

namespace quillon {
namespace {

constexpr std::int32_t kVoices = 32;
constexpr std::int32_t kRate = 44100;
constexpr std::int32_t kFileFrames = 30 * kRate;
constexpr double kPlayedSeconds = 5.0;
// The blocks are timed in rounds of a quarter second; the counters are the rounds' medians, so
// that a round where the shared machine's other work took the caches weighs no more than one.
constexpr std::int32_t kRounds = 20;

// Channel c of frame k of voice v: distinct in every voice, frame and channel, exact in 16 bits
// and in float.
std::int32_t Sample(std::int32_t v, std::int32_t k, std::int32_t c) {
  return (k * (v + 3) + c * 7777 + v * 1000) % 60000 - 30000;
}

std::vector<std::uint8_t> FileData(std::int32_t v, std::int32_t bits) {
  std::vector<std::int16_t> pcm;
  std::vector<float> floats;
  for (std::int32_t k = 0; k < kFileFrames; ++k)
    for (std::int32_t c = 0; c < 2; ++c) {
      if (bits == 16)
        pcm.push_back(static_cast<std::int16_t>(Sample(v, k, c)));
      else
        floats.push_back(static_cast<float>(Sample(v, k, c)) / 32768.0f);
    }
  return bits == 16 ? test::Pcm16(pcm) : test::Float32(floats);
}

std::string FileName(std::int32_t v) {
  return "voice" + std::to_string(v / 10) + std::to_string(v % 10) + ".wav";
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void BM_WavePlayersThroughPlugin(benchmark::State& state) {
  const auto bits = static_cast<std::int32_t>(state.range(0));
  const auto block = static_cast<std::int32_t>(state.range(1));
  test::TempFolder folder;
  const std::filesystem::path data = folder.Path() / "Players";
  std::filesystem::create_directories(data);
  WaveFileLayout layout;
  layout.channels = 2;
  layout.bits = bits;
  layout.sampleRate = kRate;
  layout.dataBytes = std::int64_t{kFileFrames} * layout.FrameBytes();
  bench::StreamWindowCopy plain({.frameBytes = layout.FrameBytes(),
                                 .headBytes = WaveStream::kCacheBytes,
                                 .ringBytes = WaveStream::RingBytesFor(layout, kRate),
                                 .loopStart = 0,
                                 .loopEnd = layout.dataBytes,
                                 .hostBlock = block});
  for (std::int32_t v = 0; v < kVoices; ++v) {
    const std::vector<std::uint8_t> bytes = FileData(v, bits);
    plain.Add(bytes);
    test::WriteFileBytes(
        data / FileName(v),
        test::WavFile(bits == 32 ? 3 : 1, 2, kRate, static_cast<std::uint16_t>(bits), bytes));
  }
  // Left outputs to the host's right output (through "After"), right ones to its left ("Thru").
  const auto project = test::WritePlayThroughProject({[](test::PlayThroughParts& p) {
    for (std::int32_t v = 0; v < kVoices; ++v) {
      auto& m = p.Add(u"Wave Player", test::WavePlayerPins(), u"Player");
      p.Store(*m.plugs[4], platform::Utf8ToUtf16(FileName(v)));
      p.Wire(*m.plugs[2], *p.after.plugs[0]);
      p.Wire(*m.plugs[3], *p.thru.plugs[0]);
    }
  }});
  std::string error;
  for (const auto& [name, bytes] :
       {std::pair{"Players.so", project}, std::pair{"Empty.so", test::WritePlayThroughProject({})}})
    if (!tools::BundleProject(bench::PluginBuild(), bytes, folder.Path() / name, error))
      throw std::runtime_error(error);
  bench::BenchHost host({.sampleRate = kRate, .blockSize = block});
  bench::BenchHost empty({.sampleRate = kRate, .blockSize = block});
  if (!host.load(folder.Path() / "Players.so")) throw std::runtime_error(host.error());
  if (!empty.load(folder.Path() / "Empty.so")) throw std::runtime_error(empty.error());
  host.start();
  empty.start();
  test::AudioBlock audio = host.makeBlock(block);
  test::AudioBlock emptyAudio = empty.makeBlock(block);
  auto pointers = [](std::vector<std::vector<float>>& channels) {
    std::vector<float*> all;
    for (auto& channel : channels) all.push_back(channel.data());
    return all;
  };
  std::vector<float*> inputs = pointers(audio.inputs), outputs = pointers(audio.outputs);
  std::vector<float*> emptyInputs = pointers(emptyAudio.inputs);
  std::vector<float*> emptyOutputs = pointers(emptyAudio.outputs);
  vst2::AEffect* effect = host.effect();
  vst2::AEffect* emptyEffect = empty.effect();
  struct Round {
    double module = 0.0, copy = 0.0, base = 0.0, wall = 0.0;
    std::int32_t blocks = 0;
  };
  std::vector<Round> rounds(kRounds);
  double wrong = 0.0;
  std::int64_t played = 0;
  const auto period = std::chrono::duration<double>(static_cast<double>(block) / kRate);
  const auto blocks = static_cast<std::int32_t>(kPlayedSeconds * kRate / block);
  const test::ThreadCallWatch watch;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int32_t b = 0; b < blocks; ++b) {
      Round& round = rounds[static_cast<std::size_t>(std::int64_t{b} * kRounds / blocks)];
      ++round.blocks;
      std::this_thread::sleep_until(
          start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * b));
      // Each goes first in turn: the first after the sleep meets the colder caches.
      auto timed = [](auto run) {
        const double t0 = ThreadSeconds();
        run();
        return ThreadSeconds() - t0;
      };
      auto players = [&] {
        const auto w0 = std::chrono::steady_clock::now();
        round.module += timed([&] {
          std::optional<test::ThreadCallWatch::Counting> counting;
          if (b > 0) counting.emplace();
          effect->processReplacing(effect, inputs.data(), outputs.data(), block);
        });
        round.wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
      };
      auto copy = [&] { round.copy += timed([&] { plain.Run(block); }); };
      auto base = [&] {
        round.base += timed([&] {
          emptyEffect->processReplacing(emptyEffect, emptyInputs.data(), emptyOutputs.data(),
                                        block);
        });
      };
      const std::array<std::function<void()>, 3> turns = {players, copy, base};
      for (std::int32_t t = 0; t < 3; ++t) turns[static_cast<std::size_t>((b + t) % 3)]();
      // Output n is frame n + 1 at half scale.
      for (std::int32_t i = 0; i < block; ++i) {
        const auto k = static_cast<std::int32_t>(played + i + 1);
        double left = 0.0, right = 0.0;
        for (std::int32_t v = 0; v < kVoices; ++v) {
          left += Sample(v, k, 0);
          right += Sample(v, k, 1);
        }
        if (std::abs(audio.outputs[1][i] - 0.5 * left / 32768.0) > 1e-4 ||
            std::abs(audio.outputs[0][i] - 0.5 * right / 32768.0) > 1e-4)
          ++wrong;
      }
      played += block;
    }
  }
  host.close();
  empty.close();
  auto median = [&](auto of) {
    std::vector<double> values;
    for (const Round& r : rounds) values.push_back(of(r));
    std::nth_element(values.begin(), values.begin() + kRounds / 2, values.end());
    return values[kRounds / 2];
  };
  // Seconds of a round per voice-sample, in ns.
  auto perSample = [&](double Round::*seconds) {
    return median([&](const Round& r) {
      return r.*seconds * 1e9 / (static_cast<double>(r.blocks) * block * kVoices);
    });
  };
  state.counters["module_ns"] = perSample(&Round::module);
  state.counters["copy_ns"] = perSample(&Round::copy);
  state.counters["ratio"] = median([](const Round& r) { return r.module / r.copy; });
  state.counters["wrong_samples"] = wrong;
  state.counters["module_wall_ns"] = perSample(&Round::wall);
  state.counters["base_ns"] = perSample(&Round::base);
  bench::ReportCalls(state, watch.Counted(), static_cast<double>(played / block - 1));
}
BENCHMARK(BM_WavePlayersThroughPlugin)
    ->ArgNames({"bits", "block"})
    ->ArgsProduct({{16, 32}, {128, 512}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
