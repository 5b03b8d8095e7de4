#pragma once
// Whole projects for quillon.so whose graph can never run, so that the engine stays stopped: a
// feedback loop, and a voice's oscillator wired into a second "Midi to CV" (a polyphonic path
// between two voice allocators). Each with the start of what the engine says about it. Test
// thread only.

#include <cstdint>
#include <string>
#include <vector>

namespace quillon::test {

struct StoppedEngineProject {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::string says;  // the first sentence of the engine's message
};

std::vector<StoppedEngineProject> StoppedEngineProjects();

// The rest of the engine's message, after its first sentence, as one line.
inline constexpr char kStoppedEngineAdvice[] =
    " The engine stays stopped until the loop is broken: remove one of its wires in the project, "
    "then bundle the project again.";

}  // namespace quillon::test
