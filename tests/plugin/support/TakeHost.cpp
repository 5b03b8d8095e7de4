// A host of its own for the recorders' tests that need a fresh process, such as one under a
// preloaded library: quillon_test_take_host PLUGIN BLOCKS NOTES close|hold|live loads PLUGIN, plays
// BLOCKS blocks with NOTES notes (TakePlaying.h), then closes the plug-in ("close"), or waits with
// its takes still open until it is killed ("hold"); "live" plays each block at its time, as a
// host playing in real time does, then closes; "again" plays as "live", closes, then waits (up to
// 60 s) for the plug-in's data folder to be there (a disk that went away, back) and, the library
// still loaded, starts a second instance that plays 10 blocks with 4 notes and closes. A sixth
// argument sets the sample rate (44100 else); a block is 10 ms at any rate. Exit status 0 once
// closed, 2 for wrong arguments, 3 when the plug-in did not load, 4 when the folder did not come
// back.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "tests/plugin/support/TakePlaying.h"

int main(int argc, char** argv) {
  using quillon::test::InProcessHost;
  if (argc != 5 && argc != 6) return 2;
  const auto is = [&](const char* then) { return std::strcmp(argv[4], then) == 0; };
  if (!is("close") && !is("hold") && !is("live") && !is("again")) return 2;
  const int rate = argc == 6 ? std::atoi(argv[5]) : 44100;
  const std::int32_t frames = rate / 100;
  if (frames <= 0) return 2;
  InProcessHost host({.sampleRate = static_cast<double>(rate), .blockSize = frames});
  if (!host.load(argv[1])) return 3;
  host.start();
  const int blocks = std::atoi(argv[2]), notes = std::atoi(argv[3]);
  if (is("live") || is("again")) {
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b) {
      std::this_thread::sleep_until(start + b * std::chrono::milliseconds(10));
      quillon::test::PlayTakeBlock(host, b, notes, frames);
    }
  } else {
    for (int b = 0; b < blocks; ++b) quillon::test::PlayTakeBlock(host, b, notes, frames);
  }
  if (is("hold"))
    for (;;) ::pause();
  host.close();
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
