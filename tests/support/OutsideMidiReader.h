#pragma once
// Standard MIDI files read back by a reader that is not ours: the Debian package python3-mido,
// run as /usr/bin/python3 (./run installs it). Test thread only.

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::test {

struct OutsideMidiFile {
  bool read = false;
  std::string error;  // the reader's complaint when it refused the file
  int format = -1;
  int tracks = -1;
  // SMPTE division: frames per second and ticks per frame (0 and 0 for a metrical division).
  int framesPerSecond = 0, ticksPerFrame = 0;
  // The first track, one entry per event: "<delta> <hex bytes>" ("500 94 3C 64") or
  // "<delta> <meta type>" ("0 end_of_track").
  std::vector<std::string> events;
};

OutsideMidiFile ReadWithOutsideReader(const std::filesystem::path& file);

}  // namespace quillon::test
