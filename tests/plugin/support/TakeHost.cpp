// A host of its own for the recorders' tests that need a fresh process, such as one under a
// preloaded library: quillon_test_take_host PLUGIN BLOCKS NOTES close|hold loads PLUGIN, plays
// BLOCKS blocks with NOTES notes (TakePlaying.h), then closes the plug-in ("close"), or waits with
// its takes still open until it is killed ("hold"). Exit status 0 once closed, 2 for wrong
// arguments, 3 when the plug-in did not load.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/plugin/support/TakePlaying.h"

int main(int argc, char** argv) {
  using quillon::test::InProcessHost;
  if (argc != 5 || (std::strcmp(argv[4], "close") != 0 && std::strcmp(argv[4], "hold") != 0))
    return 2;
  InProcessHost host({.sampleRate = 44100.0, .blockSize = quillon::test::kTakeBlockFrames});
  if (!host.load(argv[1])) return 3;
  host.start();
  quillon::test::PlayTake(host, std::atoi(argv[2]), std::atoi(argv[3]));
  if (std::strcmp(argv[4], "hold") == 0)
    for (;;) ::pause();
  host.close();
  return 0;
}
