/*
 * Has a separate Python reader parse a MIDI file and turns what it prints into a result struct.
 * The script is written beside the file, run through a pipe and removed. The first line printed
 * decides between an error and a header, and the lines after a header become the events.
 */
#include "tests/support/OutsideMidiReader.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace quillon::test {
namespace {

// Header line "format tracks fps ticks", then one line per event of track 0; a refused file
// prints "error <reason>".
constexpr const char* kScript = R"(import sys
try:
    import mido
    f = mido.MidiFile(sys.argv[1])
except Exception as e:
    print("error", type(e).__name__, e)
    sys.exit(0)
d = f.ticks_per_beat & 0xFFFF  # the reader gives the division word signed
smpte = d >= 0x8000
print(f.type, len(f.tracks), 256 - (d >> 8) if smpte else 0, d & 0xFF if smpte else 0)
for m in f.tracks[0]:
    print(m.time, m.type if m.is_meta else m.hex())
)";

}  // namespace

OutsideMidiFile ReadWithOutsideReader(const std::filesystem::path& file) {
  OutsideMidiFile result;
  const std::filesystem::path script = file.parent_path() / "read_midi_with_mido.py";
  // The temporary stream closes, and so flushes the script, at the end of this statement, before
  // Python reads it.
  std::ofstream(script) << kScript;
  const std::string command =
      "/usr/bin/python3 '" + script.string() + "' '" + file.string() + "' 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ::pclose(pipe);
  std::filesystem::remove(script);
  std::istringstream lines(output);
  std::string line;
  if (!std::getline(lines, line)) return result;
  if (line.rfind("error", 0) == 0 || line.find("Traceback") != std::string::npos) {
    result.error = output;
    return result;
  }
  std::istringstream header(line);
  // A division word of 0xE728 arrives as 25 (256 - 231) and 40; a line that does not parse leaves
  // `read` false.
  header >> result.format >> result.tracks >> result.framesPerSecond >> result.ticksPerFrame;
  result.read = !header.fail();
  if (!result.read) result.error = output;
  while (std::getline(lines, line)) result.events.push_back(line);
  return result;
}

}  // namespace quillon::test
