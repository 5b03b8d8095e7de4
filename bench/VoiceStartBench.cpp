// Voices through quillon.so as a host calls it: the synthesizer voice project ("Midi to CV" ->
// "Oscillator" -> "VCA" shaped by "ADSR"), its voice lengthened by chained "1 Pole LP" filters,
// the voices summed by a "Monitor" and sent straight to the outputs, at 44.1 kHz. Times are the
// calling thread's CPU time, so a busy machine's other work does not count; what is compared (a
// block with notes and one without, a small block and a large one) runs in turn, A then B.
// - VoiceStart: a 64-sample block whose last sample starts a 6-note chord beside a quiet block
//   (every voice resting); the counter gives the cost of one note-on, for voices of 4, 16 and 64
//   modules at 6 + 3 and 128 + 32 voices.
// - Chord: a 16-note chord of the 64-module voice in one 64-sample block, at its first or its
//   last sample, 128 + 32 voices.
// - BlockSize: a held 6-note chord of the 4-module voice in blocks of 32, 64 or 128 samples
//   beside blocks of 512; the counters give the cost per sample of each and their ratio.
// - FreshOpen: effOpen to the end of the first 512-sample block in a new process (this program
//   started again for each iteration), so that the heap and page tables start empty; counters
//   give the first block alone, and the page faults and CPU time from effOpen to the block's end.
// Every timed block also counts the audio thread's allocations, locks, file and system calls (none
// is allowed), per iteration (-1 in sanitizer builds, which cannot count them).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/AudioThreadCalls.h"
#include "bench/support/BenchHost.h"
#include "bench/support/PluginBuild.h"
#include "engine/midi/MidiStatus.h"
#include "tests/plugin/support/ThreadCallWatch.h"
#include "tests/plugin/support/WatchedHost.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tools/bundle/Bundler.h"
#include "tools/projectwriter/SynthProjects.h"

extern char** environ;

namespace quillon {
namespace {

constexpr std::int32_t kChord = 6;
constexpr std::int32_t kBigChord = 16;
constexpr std::int32_t kVoiceBlock = 64;
// Blocks of 64 samples after a release until every voice has ended (the release lasts 0.11 s).
constexpr std::int32_t kReleaseBlocks = 120;
constexpr const char* kFreshOpenVariable = "QUILLON_BENCH_FRESH_OPEN";

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

using bench::BenchHost;
using bench::PluginBuild;
using bench::ReportCalls;

// Modules in one voice: "Midi to CV", "Oscillator", "ADSR", "VCA" and the chained filters.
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
                                                           .sum = projectwriter::VoiceSum::monitor,
                                                           .chainedFilters = voiceModules - 4});
    if (!tools::BundleProject(PluginBuild(), project, path, error)) throw std::runtime_error(error);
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
  // Thread CPU seconds of one block.
  double Run(const std::vector<test::MidiEvent>& events = {}) {
    const double start = ThreadSeconds();
    {
      const test::ThreadCallWatch::Counting counting;
      host_.run(*block_, events);
    }
    return ThreadSeconds() - start;
  }
  // Thread CPU seconds of `blocks` blocks, the clock read once before and once after them: reading
  // it is a system call that costs as much as a small block.
  double RunSeries(std::int32_t blocks) {
    const double start = ThreadSeconds();
    {
      const test::ThreadCallWatch::Counting counting;
      for (std::int32_t b = 0; b < blocks; ++b) host_.run(*block_);
    }
    return ThreadSeconds() - start;
  }

 private:
  static test::HostOptions Options(std::int32_t blockSize) {
    test::HostOptions o;
    o.blockSize = blockSize;
    return o;
  }
  BenchHost host_;
  std::optional<test::AudioBlock> block_;
};

// The watch over this thread's blocks from Start (after the warm-up) on; Report sets the call
// counters to what they called per iteration.
class CallCount {
 public:
  void Start() { watch_.emplace(); }
  void Report(benchmark::State& state) const {
    ReportCalls(state, watch_->Counted(), static_cast<double>(state.iterations()));
  }

 private:
  std::optional<test::ThreadCallWatch> watch_;
};

std::vector<test::MidiEvent> Chord(std::int32_t notes, std::int32_t at, std::uint8_t status,
                                   std::uint8_t velocity) {
  std::vector<test::MidiEvent> events;
  for (std::int32_t i = 0; i < notes; ++i)
    events.push_back({at, {status, static_cast<std::uint8_t>(36 + 5 * i % 60), velocity}});
  return events;
}

// Plays `on`, then releases it and lets every voice end; the first call also makes the host's
// event storage as large as the benchmark needs, so no block after it allocates on its side.
void PlayAndRelease(Player& player, const std::vector<test::MidiEvent>& on,
                    const std::vector<test::MidiEvent>& off) {
  player.Run(on);
  player.Run(off);
  for (std::int32_t b = 0; b < kReleaseBlocks; ++b) player.Run();
}

// Seconds per iteration of a quiet block and of a block starting a chord of `notes` at sample
// `at`, each chord released and ended before the next; the calls counted from the first on.
struct ChordTimes {
  double quiet = 0.0, chord = 0.0;
};
ChordTimes TimeChords(benchmark::State& state, Player& player, CallCount& calls, std::int32_t notes,
                      std::int32_t at) {
  const auto on = Chord(notes, at, midi::kNoteOn, 100);
  const auto off = Chord(notes, 0, midi::kNoteOff, 0);
  PlayAndRelease(player, on, off);
  calls.Start();
  ChordTimes times;
  for (auto _ : state) {
    times.quiet += player.Run();
    times.chord += player.Run(on);
    player.Run(off);
    for (std::int32_t b = 0; b < kReleaseBlocks; ++b) player.Run();
  }
  const double n = static_cast<double>(state.iterations());
  return {times.quiet / n, times.chord / n};
}

// Args: modules per voice, polyphony, reserve voices.
void BM_VoiceStart(benchmark::State& state) {
  CallCount calls;
  Player player(
      Plugin(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
             static_cast<std::int32_t>(state.range(2))),
      kVoiceBlock);
  const ChordTimes t = TimeChords(state, player, calls, kChord, kVoiceBlock - 1);
  state.counters["us_per_note_on"] = (t.chord - t.quiet) / kChord * 1e6;
  state.counters["chord_block_us"] = t.chord * 1e6;
  calls.Report(state);
}
BENCHMARK(BM_VoiceStart)
    ->ArgNames({"modules", "poly", "reserve"})
    ->ArgsProduct({{4, 16, 64}, {6}, {3}})
    ->ArgsProduct({{4, 16, 64}, {128}, {32}})
    ->Unit(benchmark::kMillisecond);

// Args: the sample of the block the chord starts at.
void BM_Chord(benchmark::State& state) {
  CallCount calls;
  Player player(Plugin(64, 128, 32), kVoiceBlock);
  const ChordTimes t =
      TimeChords(state, player, calls, kBigChord, static_cast<std::int32_t>(state.range(0)));
  state.counters["chord_block_ms"] = t.chord * 1e3;
  state.counters["quiet_block_ms"] = t.quiet * 1e3;
  calls.Report(state);
}
BENCHMARK(BM_Chord)->ArgName("at")->Arg(kVoiceBlock - 1)->Arg(0)->Unit(benchmark::kMillisecond);

// Args: the small block size, run beside blocks of 512.
void BM_BlockSize(benchmark::State& state) {
  constexpr std::int32_t kSamples = 8192, kLarge = 512;
  CallCount calls;
  const auto small = static_cast<std::int32_t>(state.range(0));
  Player a(Plugin(4, 6, 3), small);
  Player b(Plugin(4, 6, 3), kLarge);
  const auto on = Chord(kChord, 0, midi::kNoteOn, 100);
  a.Run(on);
  b.Run(on);
  calls.Start();
  double smallSeconds = 0.0, largeSeconds = 0.0;
  for (auto _ : state) {
    smallSeconds += a.RunSeries(kSamples / small);
    largeSeconds += b.RunSeries(kSamples / kLarge);
  }
  const double samples = static_cast<double>(state.iterations()) * kSamples;
  state.counters["ns_per_sample"] = smallSeconds / samples * 1e9;
  state.counters["ns_per_sample_512"] = largeSeconds / samples * 1e9;
  state.counters["ratio"] = smallSeconds / largeSeconds;
  calls.Report(state);
}
BENCHMARK(BM_BlockSize)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond);

// Seconds from effOpen to the end of the first block, and of the first block alone.
struct FreshTimes {
  double openToFirstBlock = 0.0;
  double firstBlock = 0.0;
  double pageFaults = 0.0;
  double cpuSeconds = 0.0;
  test::ThreadCalls calls;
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
  test::WatchedHost host(test::HostOptions{.sampleRate = 44100.0});
  if (!host.load(plugin)) throw std::runtime_error(host.error());
  const test::ThreadCallWatch watch;
  const rusage before = Usage();
  const auto start = std::chrono::steady_clock::now();
  host.start();
  test::AudioBlock block = host.makeBlock(kBlock);
  const auto blockStart = std::chrono::steady_clock::now();
  {
    const test::ThreadCallWatch::Counting counting;
    host.run(block);
  }
  const auto end = std::chrono::steady_clock::now();
  const rusage after = Usage();
  benchmark::DoNotOptimize(block.outputs[0][kBlock - 1]);
  return {std::chrono::duration<double>(end - start).count(),
          std::chrono::duration<double>(end - blockStart).count(),
          static_cast<double>(after.ru_minflt - before.ru_minflt),
          CpuSeconds(after) - CpuSeconds(before), watch.Counted()};
}

const bool kChild = [] {
  const char* plugin = std::getenv(kFreshOpenVariable);
  if (!plugin) return false;
  const FreshTimes times = OpenToFirstBlock(plugin);
  const test::ThreadCalls& c = times.calls;
  std::printf("%.9f %.9f %.0f %.9f %ld %ld %ld %ld %ld %ld\n", times.openToFirstBlock,
              times.firstBlock, times.pageFaults, times.cpuSeconds, c.allocations, c.locks, c.opens,
              c.reads, c.writes, c.systemCalls);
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
  test::ThreadCalls& c = times.calls;
  if (spawned != 0 || waitpid(child, &status, 0) != child || status != 0 ||
      std::sscanf(out.c_str(), "%lf %lf %lf %lf %ld %ld %ld %ld %ld %ld", &times.openToFirstBlock,
                  &times.firstBlock, &times.pageFaults, &times.cpuSeconds, &c.allocations, &c.locks,
                  &c.opens, &c.reads, &c.writes, &c.systemCalls) != 10)
    throw std::runtime_error("the child that opens the plug-in failed");
  return times;
}

// Args: modules per voice, polyphony, reserve voices.
void BM_FreshOpen(benchmark::State& state) {
  const auto plugin =
      Plugin(static_cast<std::int32_t>(state.range(0)), static_cast<std::int32_t>(state.range(1)),
             static_cast<std::int32_t>(state.range(2)));
  FreshTimes sum;
  test::ThreadCalls calls;
  for (auto _ : state) {
    const FreshTimes times = SpawnFreshOpen(plugin);
    state.SetIterationTime(times.openToFirstBlock);
    sum.firstBlock += times.firstBlock;
    sum.pageFaults += times.pageFaults;
    sum.cpuSeconds += times.cpuSeconds;
    calls.allocations += times.calls.allocations;
    calls.locks += times.calls.locks;
    calls.opens += times.calls.opens;
    calls.reads += times.calls.reads;
    calls.writes += times.calls.writes;
    calls.systemCalls += times.calls.systemCalls;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["first_block_ms"] = sum.firstBlock / n * 1e3;
  state.counters["page_faults"] = sum.pageFaults / n;
  state.counters["cpu_ms"] = sum.cpuSeconds / n * 1e3;
  ReportCalls(state, calls, n);
}
BENCHMARK(BM_FreshOpen)
    ->ArgNames({"modules", "poly", "reserve"})
    ->Args({4, 6, 3})
    ->Args({4, 64, 0})
    ->Args({68, 128, 32})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
}  // namespace quillon
