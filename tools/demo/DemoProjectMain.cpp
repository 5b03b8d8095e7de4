// quillon_demo_project OUT: writes the demo project, a polyphonic synthesizer voice ("Midi to CV"
// -> "Oscillator" -> "VCA" shaped by "ADSR"), for ./run demo to bundle and play notes through.
#include <cstdio>
#include <fstream>

#include "tools/projectwriter/SynthProjects.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quillon_demo_project OUT\n");
    return 2;
  }
  quillon::projectwriter::SynthProjectOptions options;
  options.midi = true;
  options.title = u"Quillon Demo";
  options.uniqueId = u"QnDm";
  options.instrument = true;
  const std::vector<std::uint8_t> project = quillon::projectwriter::WriteSynthProject(options);
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(project.data()),
             static_cast<std::streamsize>(project.size()));
  if (!file) {
    std::fprintf(stderr, "quillon_demo_project: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
