// A host of its own for the recorders' tests that need a fresh process, such as one under a
// preloaded library: quillon_test_take_host PLUGIN BLOCKS NOTES close|hold|live loads PLUGIN, plays
// BLOCKS blocks with NOTES notes (TakePlaying.h), then closes the plug-in ("close"), or waits with
// its takes still open until it is killed ("hold"); "live" plays each block at its time, as a
// host playing in real time does, then closes; "again" plays as "live", closes, then waits (up to
// 60 s) for the plug-in's data folder to be there (a disk that went away, back) and, the library
// still loaded, starts a second instance that plays 10 blocks with 4 notes and closes. A sixth
// argument sets the sample rate (44100 else); a block is 10 ms at any rate. "timed" plays as
// "close" and tells on standard error how long the close took ("close-ms N"). "restart" (at each
// block's time) and "restart-offline" (as fast as it goes, the host saying it renders offline)
// play as "live" while another thread calls effIdle every 10 ms, move the public "Polyphony" on
// the audio thread at the third of the blocks (a change that rebuilds the engine), then close;
// they tell the longest run of all-silent blocks after the first sound ("silent-blocks N"), the
// longest effIdle ("idle-ms N") and a hash of every output sample ("output H"). Exit status 0
// once closed, 2 for wrong arguments, 3 when the plug-in did not load, 4 when the folder did not
// come back, 5 when the plug-in has no "Polyphony".
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/TakePlaying.h"

namespace {

using Clock = std::chrono::steady_clock;
using quillon::test::InProcessHost;

long long MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Waits for a block's time, `next`; answers the next block's. A host held up (a loaded machine)
// goes on at its pace from where it is, as an audio device does after an overrun, never with a
// burst of the blocks it missed that no disk or worker could be asked to keep up with.
Clock::time_point PaceBlock(Clock::time_point next) {
  std::this_thread::sleep_until(next);
  return std::max(next, Clock::now()) + std::chrono::milliseconds(10);
}

int PlayRestart(InProcessHost& host, int blocks, int notes, std::int32_t frames, bool live) {
  std::int32_t polyphony = -1;
  for (std::int32_t i = 0; i < host.effect()->numParams; ++i)
    if (host.parameterName(i) == "Polyphony") polyphony = i;
  if (polyphony < 0) return 5;
  std::atomic<bool> done{false};
  std::atomic<long long> longestIdle{0};
  std::thread idle([&] {
    while (!done.load()) {
      const Clock::time_point start = Clock::now();
      host.dispatch(quillon::vst2::effEditIdle);
      host.dispatch(quillon::vst2::effIdle);
      longestIdle.store(std::max(longestIdle.load(), MillisecondsSince(start)));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  std::uint64_t hash = 1469598103934665603ull;
  int silent = 0, longestSilence = 0;
  bool sounded = false;
  Clock::time_point next = Clock::now();
  for (int b = 0; b < blocks; ++b) {
    if (live) next = PaceBlock(next);
    // Polyphony 8 to 9, stored as 1..128.
    if (b == blocks / 3) host.setParameter(polyphony, 8.0f / 127.0f);
    const quillon::test::AudioBlock block = quillon::test::PlayTakeBlock(host, b, notes, frames);
    bool quiet = true;
    for (const auto& channel : block.outputs)
      for (const float x : channel) {
        std::uint32_t bits;
        std::memcpy(&bits, &x, sizeof bits);
        hash = (hash ^ bits) * 1099511628211ull;
        quiet = quiet && x == 0.0f;
      }
    sounded = sounded || !quiet;
    silent = quiet && sounded ? silent + 1 : 0;
    longestSilence = std::max(longestSilence, silent);
  }
  done.store(true);
  idle.join();
  std::fprintf(stderr, "silent-blocks %d\nidle-ms %lld\noutput %llx\n", longestSilence,
               longestIdle.load(), static_cast<unsigned long long>(hash));
  host.close();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) return 2;
  const auto is = [&](const char* then) { return std::strcmp(argv[4], then) == 0; };
  if (!is("close") && !is("hold") && !is("live") && !is("again") && !is("timed") &&
      !is("restart") && !is("restart-offline"))
    return 2;
  const int rate = argc == 6 ? std::atoi(argv[5]) : 44100;
  const std::int32_t frames = rate / 100;
  if (frames <= 0) return 2;
  InProcessHost host({.sampleRate = static_cast<double>(rate),
                      .blockSize = frames,
                      .processLevel = is("restart-offline") ? 4 : 0});
  if (!host.load(argv[1])) return 3;
  host.start();
  const int blocks = std::atoi(argv[2]), notes = std::atoi(argv[3]);
  if (is("restart") || is("restart-offline"))
    return PlayRestart(host, blocks, notes, frames, is("restart"));
  if (is("live") || is("again")) {
    Clock::time_point next = Clock::now();
    for (int b = 0; b < blocks; ++b) {
      next = PaceBlock(next);
      quillon::test::PlayTakeBlock(host, b, notes, frames);
    }
  } else {
    for (int b = 0; b < blocks; ++b) quillon::test::PlayTakeBlock(host, b, notes, frames);
  }
  if (is("hold"))
    for (;;) ::pause();
  const Clock::time_point closing = Clock::now();
  host.close();
  if (is("timed")) std::fprintf(stderr, "close-ms %lld\n", MillisecondsSince(closing));
  if (!is("again")) return 0;
  const std::filesystem::path plugin = argv[1];
  const std::filesystem::path data = plugin.parent_path() / plugin.stem();
  const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(data)) {
    if (std::chrono::steady_clock::now() > patience) return 4;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  InProcessHost next({.sampleRate = 44100.0, .blockSize = quillon::test::kTakeBlockFrames});
  if (!next.load(plugin)) return 3;
  next.start();
  quillon::test::PlayTake(next, 10, 4);
  next.close();
  return 0;
}
