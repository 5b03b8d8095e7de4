/*
 * Lays out a row of sliders, collects one stored parameter for each, and hands the whole list to
 * the patch manager after the loop. Only slider 0 is wired to the output. The automator is fed
 * from the host's MIDI, as is the monitor when it is asked for.
 */
#include "tests/plugin/support/LearntSlidersProject.h"

#include <string>

#include "tests/plugin/support/RegisteredTypes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/PlayThroughProjects.h"
#include "tools/projectwriter/ControlParameters.h"

namespace quillon::test {

std::vector<std::uint8_t> LearntSlidersProject(bool midiMonitor) {
  PlayThroughOptions options;
  options.title = u"Learnt";
  options.addition = [midiMonitor](PlayThroughParts& p) {
    constexpr std::size_t kSliderOut = 6, kAutomatorMidiIn = 18;
    std::vector<StoredControl> controls;
    // Sliders are 40 wide at steps of 50, so the eighth spans x 360 to 400.
    for (int k = 0; k < kLearntSliders; ++k) {
      ModuleRecord& slider =
          AddControl(p, u"Slider", "Ctl_Slider", {10 + 50 * k, 10, 50 + 50 * k, 110});
      // The number is a single character, which allows at most ten sliders.
      slider.title =
          k == 0 ? u"Gain" : u"Knob " + std::u16string(1, static_cast<char16_t>(u'0' + k));
      if (k == 0) p.Wire(*slider.plugs[kSliderOut], *p.after.plugs[0]);
      // Slider k takes CC 7 + k: the eighth has CC 14, stored as 0x0200000E.
      controls.push_back(
          {.owner = &slider, .programs = {0.0f}, .automation = 0x02000000 + kFirstLearntCc + k});
    }
    p.top.patchManager = &ControlParameters(p.r.Model(), controls, p.handle);
    ModuleRecord& automator =
        p.r.Module(p.r.PatchAutomatorType(), u"Automator", p.handle++, "CUG2");
    p.r.AddChild(p.top, automator.record);
    p.Wire(p.midiIn, *automator.plugs[kAutomatorMidiIn]);
    if (!midiMonitor) return;
    ModuleRecord& monitor = p.Add(
        u"MIDI Monitor", {{u"MIDI In", 0, 2}, {u"Channel", 0, 0, 0x3, u"-1"}}, u"MIDI Monitor");
    p.Wire(p.midiIn, *monitor.plugs[0]);
  };
  return WritePlayThroughProject(options);
}

}  // namespace quillon::test
