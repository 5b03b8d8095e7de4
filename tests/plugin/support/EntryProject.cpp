#include "tests/plugin/support/EntryProject.h"

#include <algorithm>
#include <memory>

#include "platform/archive/LoadingFileVersion.h"
#include "platform/gfx/Font.h"
#include "platform/gui/controls/ControlCore.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/PlayThroughProjects.h"
#include "tools/demo/DemoProject.h"

namespace quillon::test {

std::vector<std::uint8_t> EntryProject() {
  PlayThroughOptions options;
  options.header = [](ArchiveModel& model, projectwriter::ProjectHeader& header) {
    header.skinFlag = 1;
    header.skins = {
        {u"Default",
         {},
         {&MakeTextStyle(
             model, kCurrentFileVersion, u"normal", u"DejaVu Sans Mono", kEntryFaceSize,
             static_cast<std::int32_t>(kEntryText),
             static_cast<std::int32_t>(platform::controls::ToWindowColour(kEntryBackground)), 0)}}};
  };
  options.addition = [](PlayThroughParts& p) {
    ModuleRecord& entry =
        p.r.Module(demo::RegisteredType(p.r, u"TextEntry3", 0x180), u"Entry", p.handle++, "CUG2");
    for (PlugRecord* plug : entry.plugs) p.r.Decorate(*plug, "Plug_decorator_sdk2").Int32(-1);
    p.r.AddChild(p.top, entry.record);
  };
  return WritePlayThroughProject(options);
}

platform::Surface OneByOne(std::u16string_view shown, std::uint32_t colour,
                           std::uint32_t background) {
  const auto font = platform::Font::Create({kEntryFace, kEntryFaceSize});
  std::int32_t width = 0;
  for (const char16_t c : shown) width += font->Advance(c);
  platform::Surface s(width, font->Ascent() + font->Descent());
  s.Fill(background);
  std::int32_t x = 0;
  for (const char16_t c : shown) {
    font->Draw(s, {0, 0, s.Width(), s.Height()}, x, font->Ascent(), std::u16string_view(&c, 1),
               colour);
    x += font->Advance(c);
  }
  return s;
}

bool Shows(const platform::Surface& screen, const platform::RECT& area,
           const platform::Surface& part) {
  for (std::int32_t top = area.top; top + part.Height() <= area.bottom; ++top)
    for (std::int32_t left = area.left; left + part.Width() <= area.right; ++left) {
      bool same = true;
      for (std::int32_t y = 0; same && y < part.Height(); ++y)
        for (std::int32_t x = 0; same && x < part.Width(); ++x)
          same = (screen.Pixel(left + x, top + y) & 0xFFFFFF) == part.Pixel(x, y);
      if (same) return true;
    }
  return false;
}

platform::RECT EntryRect(const platform::Surface& screen) {
  platform::RECT r{screen.Width(), screen.Height(), 0, 0};
  for (std::int32_t y = 0; y < screen.Height(); ++y)
    for (std::int32_t x = 0; x < screen.Width(); ++x)
      if ((screen.Pixel(x, y) & 0xFFFFFF) == kEntryBackground)
        r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
             std::max(r.bottom, y + 1)};
  return {r.left - 3, r.top - 3, r.right + 3, r.bottom + 3};
}

}  // namespace quillon::test
