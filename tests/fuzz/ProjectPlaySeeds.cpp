// Seeds of fuzz_project_play: whole projects (header, then tree) that load and play: the pass-
// through and synthesizer projects of the plug-in tests, the pass-through project with a stored
// skin, and with modules of built-in types wired in, "Line" among them, which has no DSP class
// (its wire into "After" meets the slider's in an adder).

#include <cstdint>
#include <string>

#include "tests/fuzz/FuzzSeeds.h"
#include "tests/support/HostProjects.h"
#include "tests/support/PlayThroughProjects.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {

bool WriteProjectPlaySeeds(const std::filesystem::path& folder) {
  using namespace quillon::projectwriter;
  SaveSeed(folder, "host", WriteHostProject());
  SaveSeed(folder, "synth", WriteSynthProject());
  SaveSeed(folder, "skin", WritePlayThroughProject({{}, true}));
  constexpr std::int32_t kIn = 0, kOut = 1, kMidi = 2, kAudio = 5;
  SaveSeed(
      folder, "not-built", WritePlayThroughProject({[](PlayThroughParts& p) {
        p.Wire(*p.Add(u"Slider", {{u"Signal Out", kOut, kAudio}}, u"S").plugs[0],
               *p.after.plugs[0]);
        p.Wire(*p.thru.plugs[1], *p.Add(u"Monitor", {{u"Signal In", kIn, kAudio}}, u"M").plugs[0]);
        p.Wire(p.midiIn, *p.Add(u"MIDI Monitor", {{u"MIDI In", kIn, kMidi}}, u"MM").plugs[0]);
        p.Add(u"List Entry", {{u"Choice", kOut, 0}}, u"L");
        p.Wire(*p.Add(u"Line", {{u"Signal Out", kOut, kAudio}}, u"W").plugs[0], *p.after.plugs[0]);
      }}));
  return true;
}

}  // namespace quillon::test
