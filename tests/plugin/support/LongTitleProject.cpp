/*
 * Writes a project with one slider whose title is `length` letters M, so a test can choose how
 * wide the title runs. The header callback sets the editor's size and the text styles, and the
 * addition makes the slider and wires it to the output.
 */
#include "tests/plugin/support/LongTitleProject.h"

#include <string>

#include "platform/archive/LoadingFileVersion.h"
#include "tests/support/PlayThroughProjects.h"
#include "tools/demo/DemoProject.h"

namespace quillon::test {

std::vector<std::uint8_t> WriteLongTitleProject(std::size_t length) {
  PlayThroughOptions options;
  options.header = [](ArchiveModel& model, projectwriter::ProjectHeader& header) {
    header.editorWidth = kLongTitleEditorWidth;
    header.editorHeight = kLongTitleEditorHeight;
    projectwriter::SkinRecord skin{u"Default", {}, {}};
    // All three categories get the same face and colour, so the text looks alike whichever one is
    // used.
    for (const char16_t* category : {u"control_label", u"control_edit", u"normal"})
      skin.styles.push_back(&MakeTextStyle(model, kCurrentFileVersion, category, u"DejaVu Sans",
                                           1024, kLongTitleColour, -1, 1));
    header.skinFlag = 1;
    header.skins = {skin};
  };
  options.addition = [length](PlayThroughParts& p) {
    ModuleRecord& knob = p.r.Module(demo::RegisteredType(p.r, u"Slider", 0x1180),
                                    std::u16string(length, u'M'), p.handle++, "Ctl_Slider");
    knob.classFields = [](ArchiveObject& o) { o.Rect(40, 40, 130, 150); };
    p.r.AddChild(p.top, knob.record);
    // Pins are found by name and direction, 0 for in and 1 for out, not by index.
    p.Store(demo::RegisteredPin(knob, u"Appearance", 0), u"3");
    p.Wire(demo::RegisteredPin(knob, u"Signal Out", 1), *p.after.plugs[0]);
  };
  return WritePlayThroughProject(options);
}

}  // namespace quillon::test
