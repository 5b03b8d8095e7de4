// Voices through quillon.so: the synthesizer voice project ("Midi to CV" -> "Oscillator" -> "VCA"
// shaped by "ADSR"), its voice lengthened by chained "VCA"s, at 44.1 kHz.
// - VoiceStart: a block that starts a 6-note chord beside the block after it in which the chord
//   only sounds; the counter gives the cost of one note-on, for voices of 16, 64 and 68 modules
//   at 6 and at 128 + 32 voices.
// - FreshOpen: effOpen to the end of the first 512-sample block in a new process (this program
//   started again for each iteration), so that the heap and page tables start empty; counters
//   give the first block alone, and the page faults and CPU time from effOpen to the block's end
//   (steadier than the wall time on a busy machine).
// - BlockSize: a held 6-note chord of the 4-module voice rendered in blocks of 32 to 512 samples;
//   the counter gives the cost per sample.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tools/bundle/Bundler.h"
#include "tools/projectwriter/SynthProjects.h"

extern char** environ;

namespace quillon {
namespace {

constexpr std::int32_t kChord = 6;
constexpr const char* kFreshOpenVariable = "QUILLON_BENCH_FRESH_OPEN";

// Modules in one voice: "Midi to CV", "Oscillator", "ADSR" and the chained "VCA"s.
std::filesystem::path Plugin(std::int32_t voiceModules, std::int32_t polyphony,
                             std::int32_t reserve) {
  static test::TempFolder folder;
  const auto path = folder.Path() / ("Voices" + std::to_string(voiceModules) + "_" +
                                     std::to_string(polyphony + reserve) + ".so");
  if (!std::filesystem::exists(path)) {
    std::string error;
    const auto project = projectwriter::WriteSynthProject({.midi = true,
                                                           .waveform = 0,
                                                           .polyphony = polyphony,
                                                           .reserveVoices = reserve,
                                                           .chainedVcas = voiceModules - 4});
    if (!tools::BundleProject(QUILLON_PLUGIN, project, path, error))
      throw std::runtime_error(error);
  }
  return path;
}

class Player {
 public:
  Player(const std::filesystem::path& plugin, std::int32_t blockSize) : host_(Options(blockSize)) {
    if (!host_.load(plugin)) throw std::runtime_error(host_.error());
    host_.start();
    block_.emplace(host_.makeBlock(blockSize));
  }
  double Run(const std::vector<test::MidiEvent>& events = {}) {
    const auto start = std::chrono::steady_clock::now();
    host_.run(*block_, events);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

 private:
  static test::HostOptions Options(std::int32_t blockSize) {
    test::HostOptions o;
    o.blockSize = blockSize;
    return o;
  }
  test::InProcessHost host_;
  std::optional<test::AudioBlock> block_;
};

std::vector<test::MidiEvent> Chord(std::uint8_t status, std::uint8_t velocity) {
  std::vector<test::MidiEvent> events;
  for (std::int32_t i = 0; i < kChord; ++i)
    events.push_back({i, {status, static_cast<std::uint8_t>(48 + 5 * i), velocity}});
  return events;
}

// Args: modules per voice, polyphony, reserve voices.
void BM_VoiceStart(benchmark::State& state) {
  Player player(
      Plugin(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
             static_cast<std::int32_t>(state.range(2))),
      128);
  const auto on = Chord(0x90, 100);
  const auto off = Chord(0x80, 0);
  for (std::int32_t b = 0; b < 60; ++b) player.Run();
  double chord = 0.0, held = 0.0;
  for (auto _ : state) {
    chord += player.Run(on);
    held += player.Run();
    player.Run(off);
    for (std::int32_t b = 0; b < 60; ++b) player.Run();  // 0.17 s: every voice ends
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["us_per_note_on"] = (chord - held) / n / kChord * 1e6;
  state.counters["chord_block_us"] = chord / n * 1e6;
}
BENCHMARK(BM_VoiceStart)
    ->ArgNames({"modules", "poly", "reserve"})
    ->ArgsProduct({{16, 64, 68}, {6}, {0}})
    ->ArgsProduct({{16, 64, 68}, {128}, {32}})
    ->Unit(benchmark::kMillisecond);

// Args: block size. Every voice of the chord sounds throughout.
void BM_BlockSize(benchmark::State& state) {
  constexpr std::int32_t kSamples = 8192;
  const auto blockSize = static_cast<std::int32_t>(state.range(0));
  Player player(Plugin(4, 6, 0), blockSize);
  player.Run(Chord(0x90, 100));
  double seconds = 0.0;
  for (auto _ : state)
    for (std::int32_t done = 0; done < kSamples; done += blockSize) seconds += player.Run();
  state.counters["ns_per_sample"] =
      seconds / static_cast<double>(state.iterations()) / kSamples * 1e9;
}
BENCHMARK(BM_BlockSize)->Arg(32)->Arg(64)->Arg(128)->Arg(512)->Unit(benchmark::kMillisecond);

// Seconds from effOpen to the end of the first block, and of the first block alone.
struct FreshTimes {
  double openToFirstBlock = 0.0;
  double firstBlock = 0.0;
  double pageFaults = 0.0;
  double cpuSeconds = 0.0;
};

rusage Usage() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage;
}

double CpuSeconds(const rusage& u) {
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec * 1e-6; };
  return seconds(u.ru_utime) + seconds(u.ru_stime);
}

// In the child: the times printed, then the process ends before the benchmark library starts.
FreshTimes OpenToFirstBlock(const std::filesystem::path& plugin) {
  constexpr std::int32_t kBlock = 512;
  test::InProcessHost host(test::HostOptions{.sampleRate = 44100.0});
  if (!host.load(plugin)) throw std::runtime_error(host.error());
  const rusage before = Usage();
  const auto start = std::chrono::steady_clock::now();
  host.start();
  test::AudioBlock block = host.makeBlock(kBlock);
  const auto blockStart = std::chrono::steady_clock::now();
  host.run(block);
  const auto end = std::chrono::steady_clock::now();
  const rusage after = Usage();
  benchmark::DoNotOptimize(block.outputs[0][kBlock - 1]);
  return {std::chrono::duration<double>(end - start).count(),
          std::chrono::duration<double>(end - blockStart).count(),
          static_cast<double>(after.ru_minflt - before.ru_minflt),
          CpuSeconds(after) - CpuSeconds(before)};
}

const bool kChild = [] {
  const char* plugin = std::getenv(kFreshOpenVariable);
  if (!plugin) return false;
  const FreshTimes times = OpenToFirstBlock(plugin);
  std::printf("%.9f %.9f %.0f %.9f\n", times.openToFirstBlock, times.firstBlock, times.pageFaults,
              times.cpuSeconds);
  std::fflush(stdout);
  std::_Exit(0);
}();

FreshTimes SpawnFreshOpen(const std::filesystem::path& plugin) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const std::string variable = std::string(kFreshOpenVariable) + "=" + plugin.string();
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(variable.c_str()));
  env.push_back(nullptr);
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, self, &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string out;
  char buffer[64];
  for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, got);
  close(fds[0]);
  int status = 0;
  FreshTimes times;
  if (spawned != 0 || waitpid(child, &status, 0) != child || status != 0 ||
      std::sscanf(out.c_str(), "%lf %lf %lf %lf", &times.openToFirstBlock, &times.firstBlock,
                  &times.pageFaults, &times.cpuSeconds) != 4)
    throw std::runtime_error("the child that opens the plug-in failed");
  return times;
}

// Args: modules per voice, polyphony, reserve voices.
void BM_FreshOpen(benchmark::State& state) {
  const auto plugin =
      Plugin(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
             static_cast<std::int32_t>(state.range(2)));
  FreshTimes sum;
  for (auto _ : state) {
    const FreshTimes times = SpawnFreshOpen(plugin);
    state.SetIterationTime(times.openToFirstBlock);
    sum.firstBlock += times.firstBlock;
    sum.pageFaults += times.pageFaults;
    sum.cpuSeconds += times.cpuSeconds;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_block_ms"] = sum.firstBlock / n * 1e3;
  state.counters["page_faults"] = sum.pageFaults / n;
  state.counters["cpu_ms"] = sum.cpuSeconds / n * 1e3;
}
BENCHMARK(BM_FreshOpen)
    ->ArgNames({"modules", "poly", "reserve"})
    ->Args({4, 6, 0})
    ->Args({4, 64, 0})
    ->Args({68, 128, 32})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace quillon
