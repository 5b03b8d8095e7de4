// The cost of host MIDI through quillon.so, at polyphony 6 (9 voices) and at 128 + 32 voices: the
// synthesizer voice project ("Midi to CV" -> sine "Oscillator" -> "VCA" shaped by "ADSR") loaded
// in the in-process host, 128-sample blocks at 44.1 kHz (a budget of 2.9 ms each).
// - One message: 128 controller messages (modulation wheel, which no module of the project
//   reads), pitch bends or channel pressures per block, every voice resting, beside the same block
//   without them; the counter gives the cost of one message.
// - Chord: a block that starts a 128-note chord, a block in which it sounds, then a block that
//   releases it and enough blocks for every voice to end; the counters give the time of the block
//   with the chord, of the one after it, and the difference per note-on.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/InProcessHost.h"
#include "tools/projectwriter/SynthProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/bundle/Bundler.h"

namespace quillon {
namespace {

constexpr std::int32_t kBlock = 128;
constexpr std::int32_t kMessages = 128;

// One bundled plug-in per voice count, made once per run.
std::filesystem::path Plugin(std::int32_t polyphony, std::int32_t reserve) {
  static test::TempFolder folder;
  const std::filesystem::path path =
      folder.Path() / ("MidiBench" + std::to_string(polyphony) + ".so");
  if (!std::filesystem::exists(path)) {
    std::string error;
    const auto project = projectwriter::WriteSynthProject(
        {.midi = true, .waveform = 0, .polyphony = polyphony, .reserveVoices = reserve});
    if (!tools::BundleProject(QUILLON_PLUGIN, project, path, error))
      throw std::runtime_error(error);
  }
  return path;
}

class Player {
 public:
  Player(std::int32_t polyphony, std::int32_t reserve) : host_(Options()) {
    if (!host_.load(Plugin(polyphony, reserve))) throw std::runtime_error(host_.error());
    host_.start();
    block_.emplace(host_.makeBlock(kBlock));
  }
  double Run(const std::vector<test::MidiEvent>& events) {
    const auto start = std::chrono::steady_clock::now();
    host_.run(*block_, events);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  static test::HostOptions Options() {
    test::HostOptions o;
    o.blockSize = kBlock;
    return o;
  }
  test::InProcessHost host_;
  std::optional<test::AudioBlock> block_;
};

// Notes carry their key in the first data byte; a bend or pressure value changes with each
// message, so none is dropped as a repeat.
std::vector<test::MidiEvent> Messages(std::uint8_t status, std::uint8_t velocity) {
  std::vector<test::MidiEvent> events;
  for (std::int32_t i = 0; i < kMessages; ++i) {
    const auto d1 = static_cast<std::uint8_t>(status == 0xB0 ? 1 : i);
    const auto d2 = status == 0xE0 ? static_cast<std::uint8_t>(i) : velocity;
    events.push_back({i % kBlock, {status, d1, d2}});
  }
  return events;
}

// Args: polyphony, reserve voices, status byte.
void BM_OneMessage(benchmark::State& state) {
  Player player(static_cast<std::int32_t>(state.range(0)),
                static_cast<std::int32_t>(state.range(1)));
  const auto messages = Messages(static_cast<std::uint8_t>(state.range(2)), 64);
  for (std::int32_t b = 0; b < 60; ++b) player.Run({});  // every voice comes to rest
  double with = 0.0, without = 0.0;
  for (auto _ : state) {
    with += player.Run(messages);
    without += player.Run({});
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["ns_per_message"] = (with - without) / n / kMessages * 1e9;
  state.counters["voices"] = static_cast<double>(state.range(0) + state.range(1));
}
BENCHMARK(BM_OneMessage)
    ->ArgNames({"poly", "reserve", "status"})
    ->ArgsProduct({{6}, {3}, {0xB0, 0xD0, 0xE0}})
    ->ArgsProduct({{128}, {32}, {0xB0, 0xD0, 0xE0}})
    ->Unit(benchmark::kMicrosecond);

void BM_ChordBlock(benchmark::State& state) {
  Player player(static_cast<std::int32_t>(state.range(0)),
                static_cast<std::int32_t>(state.range(1)));
  const auto on = Messages(0x90, 100);
  const auto off = Messages(0x80, 0);
  double chord = 0.0, held = 0.0;
  for (auto _ : state) {
    chord += player.Run(on);
    held += player.Run({});
    player.Run(off);
    for (std::int32_t b = 0; b < 60; ++b) player.Run({});  // 0.17 s: every voice ends
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["chord_block_us"] = chord / n * 1e6;
  state.counters["held_block_us"] = held / n * 1e6;
  state.counters["ns_per_note_on"] = (chord - held) / n / kMessages * 1e9;
  state.counters["voices"] = static_cast<double>(state.range(0) + state.range(1));
}
BENCHMARK(BM_ChordBlock)->Args({6, 3})->Args({128, 32})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillon
