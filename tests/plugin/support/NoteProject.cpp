/*
 * Builds the note project's bytes by adding two panel modules to the standard play-through
 * project, and searches a painted surface for a white box a test can aim at. The additions run as
 * a callback that WritePlayThroughProject receives in its options.
 */
#include "tests/plugin/support/NoteProject.h"

#include "tests/support/PlayThroughProjects.h"
#include "tools/demo/DemoProject.h"

namespace quillon::test {

std::vector<std::uint8_t> WriteNoteProject() {
  PlayThroughOptions options;
  options.addition = [](PlayThroughParts& p) {
    const auto add = [&](const std::u16string& id, const std::u16string& title,
                         const platform::RECT& at, const char* className) -> ModuleRecord& {
      ModuleRecord& m =
          p.r.Module(demo::RegisteredType(p.r, id, 0x1180), title, p.handle++, className);
      // The rectangle is captured by copy because the callback is stored in the record and
      // outlives this call's reference parameter.
      m.classFields = [at](ArchiveObject& o) { o.Rect(at.left, at.top, at.right, at.bottom); };
      p.r.AddChild(p.top, m.record);
      return m;
    };
    add(u"Text Entry", u"Note", kNoteRect, "Ctl_Text");
    ModuleRecord& level = add(u"Slider", u"Level", demo::kVolumeRect, "Ctl_Slider");
    p.Store(demo::RegisteredPin(level, u"Appearance", 0), u"1");
  };
  return WritePlayThroughProject(options);
}

// Scans row by row, counting white pixels in a run that restarts on every row; the mask drops the
// top byte. A box starting at x 30 completes its run of 20 at x 49 and yields x 32, four rows
// below the row that matched.
platform::POINT WhiteBoxIn(const platform::Surface& screen, const platform::RECT& area) {
  for (std::int32_t y = area.top; y < area.bottom; ++y) {
    std::int32_t run = 0;
    for (std::int32_t x = area.left; x < area.right; ++x) {
      run = (screen.Pixel(x, y) & 0xFFFFFF) == 0xFFFFFF ? run + 1 : 0;
      if (run == 20) return {x - 17, y + 4};
    }
  }
  return {-1, -1};
}

}  // namespace quillon::test
