/*
 * Puts a slider and an automator into a play-through project and joins them through one stored
 * parameter. The slider is made first, because both the wire to the output and the parameter refer
 * to it. The automator gets the host's MIDI.
 */
#include "tests/plugin/support/GainProgramsProject.h"

#include "tests/plugin/support/RegisteredTypes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/PlayThroughProjects.h"
#include "tools/projectwriter/ControlParameters.h"

namespace quillon::test {

std::vector<std::uint8_t> GainProgramsProject(std::int32_t learntCc) {
  // "Slider"'s "Signal Out"; the automator's "MIDI In" after its 17 GUI pins.
  constexpr std::size_t kSliderOut = 6, kAutomatorMidiIn = 17 + 1;
  PlayThroughOptions options;
  options.title = u"Gains";
  options.addition = [learntCc](PlayThroughParts& p) {
    ModuleRecord& slider = AddControl(p, u"Slider", "Ctl_Slider", {10, 10, 60, 70});
    slider.title = u"Gain";
    p.Wire(*slider.plugs[kSliderOut], *p.after.plugs[0]);
    ModuleRecord& automator =
        p.r.Module(p.r.PatchAutomatorType(), u"Automator", p.handle++, "CUG2");
    p.r.AddChild(p.top, automator.record);
    p.Wire(p.midiIn, *automator.plugs[kAutomatorMidiIn]);
    StoredControl gain{.owner = &slider};
    // One value for each program, matching the program count the header stores.
    for (const float volts : kGainProgramVolts) gain.programs.push_back(volts);
    // The CC number is added to a fixed base: CC 7 gives 0x02000007. The default of -1 stores no
    // automation.
    if (learntCc >= 0) gain.automation = 0x02000000 + learntCc;
    p.top.patchManager = &ControlParameters(p.r.Model(), {gain}, p.handle);
  };
  options.header = [](ArchiveModel&, projectwriter::ProjectHeader& header) {
    header.programCount = kGainPrograms;
  };
  return WritePlayThroughProject(options);
}

}  // namespace quillon::test
