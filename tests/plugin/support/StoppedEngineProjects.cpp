#include "tests/plugin/support/StoppedEngineProjects.h"

#include "tests/support/HostProjects.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {
namespace {

using projectwriter::DocumentRecords;
using projectwriter::ModuleRecord;

// The synthesizer voice, whose oscillator also feeds a structure inside the top one that has
// voices of its own: its "Midi to CV" takes the voices' signal on its "Portamento Time".
void VoiceIntoSecondAllocator(projectwriter::SynthParts& p) {
  constexpr std::uint16_t kIn = 0, kAudio = 5;
  constexpr std::size_t kOscAudioOut = 3, kPortamentoTime = 9;
  ModuleRecord& inner = p.r.Structure(u"Second Voices", p.handle++);
  ModuleRecord& io = p.r.Module(*p.r.FindType(u"IO Mod"), u"IO", p.handle++);
  p.r.AddChild(inner, io.record);
  auto& outer = p.r.AddIoPlug(inner, kIn, kAudio);
  auto& boundary = p.r.AddIoPlug(io, 1, kAudio);
  DocumentRecords::Pair(outer, boundary);
  ModuleRecord& notes = p.r.Module(*p.r.FindType(u"Midi to CV"), u"Midi to CV", p.handle++);
  p.r.AddChild(inner, notes.record);
  p.r.AddChild(inner, p.r.Wire(boundary, *notes.plugs[kPortamentoTime], p.handle++));
  p.r.AddChild(p.top, inner.record);
  p.r.AddChild(p.top, p.r.Wire(*p.osc.plugs[kOscAudioOut], outer, p.handle++));
}

}  // namespace

std::vector<StoppedEngineProject> StoppedEngineProjects() {
  HostProjectOptions loop;
  loop.feedbackLoop = true;
  projectwriter::SynthProjectOptions twoAllocators;
  twoAllocators.addition = VoiceIntoSecondAllocator;
  return {
      {"FeedbackLoop", WriteHostProject(loop),
       "This patch contains a FEEDBACK path, Please remove."},
      {"TwoAllocators", projectwriter::WriteSynthProject(twoAllocators),
       "This patch contains a Polyphonic path between two MIDI-CVs (or similar)., Please remove."},
  };
}

}  // namespace quillon::test
