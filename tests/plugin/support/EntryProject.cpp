/*
 * Builds two play-through projects around one text entry, then finds that entry in a screenshot
 * and checks what text it paints. Both writers go through EntryOptions, which returns two
 * callbacks: one fills the header's skin with the style "normal", the other puts the modules on
 * the panel. The reading half uses the same size and colour constants as the stored style, so a
 * change to one of them moves both halves together. The rectangle EntryRectIn returns has the form
 * EntryShows takes as its search area.
 */
#include "tests/plugin/support/EntryProject.h"

#include <algorithm>

#include "engine/module/PinDatatype.h"
#include "engine/module/PinDescription.h"
#include "platform/archive/LoadingFileVersion.h"
#include "platform/gfx/Font.h"
#include "platform/gui/controls/ControlCore.h"
#include "tests/plugin/support/RegisteredTypes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/PatchManagerRecord.h"
#include "tests/support/PlayThroughProjects.h"
#include "tools/demo/DemoProject.h"

namespace quillon::test {

namespace {

// The text entry's pins as the registry gives them, "Multiline" on by default.
TypeRecord& MultiLineEntryType(DocumentRecords& r) {
  constexpr std::uint32_t gui = static_cast<std::uint32_t>(PinFlag::gui);
  return r.Type(u"TextEntry3", 0x180,
                {{u"Text", 0, kDtText, gui, u""},
                 {u"Style", 0, kDtText, gui, u"normal"},
                 {u"Multiline", 0, kDtBool, gui, u"1"},
                 {u"Writeable", 0, kDtBool, gui, u"1"},
                 {u"Greyed", 0, kDtBool, gui, u""},
                 {u"Hint", 0, kDtText, gui, u""},
                 {u"Menu Items", 0, kDtText, gui, u""},
                 {u"Menu Selection", 0, kDtInt, gui, u""},
                 {u"Mouse Down", 1, kDtBool, gui, u""}});
}

// The callbacks are kept in the returned options and run after this function has returned, so the
// addition captures `multiLine` by value.
PlayThroughOptions EntryOptions(bool multiLine) {
  PlayThroughOptions options;
  options.header = [](ArchiveModel& model, projectwriter::ProjectHeader& header) {
    header.skinFlag = 1;
    // Only the background goes through ToWindowColour. The text colour is 0, which reads the same
    // in either byte order.
    header.skins = {
        {u"Default",
         {},
         {&MakeTextStyle(
             model, kCurrentFileVersion, u"normal", u"DejaVu Sans Mono", kEntrySize,
             static_cast<std::int32_t>(kEntryText),
             static_cast<std::int32_t>(platform::controls::ToWindowColour(kEntryBackground)), 0)}}};
  };
  options.addition = [multiLine](PlayThroughParts& p) {
    ModuleRecord& entry = p.r.Module(
        multiLine ? MultiLineEntryType(p.r) : demo::RegisteredType(p.r, u"TextEntry3", 0x180),
        u"Entry", p.handle++, "CUG2");
    for (PlugRecord* plug : entry.plugs) p.r.Decorate(*plug, "Plug_decorator_sdk2").Int32(-1);
    p.r.AddChild(p.top, entry.record);
    // The single-line project ends here: it has no converter, no "Text Entry" control and no patch
    // manager of its own.
    if (!multiLine) return;
    // The entry's text lives in the document: a converter's text it edits.
    constexpr std::uint32_t gui = static_cast<std::uint32_t>(PinFlag::gui);
    ModuleRecord& text = p.r.Module(p.r.Type(u"Text To Float", 0x100,
                                             {{u"Value", 0, kDtFloat, gui, u""},
                                              {u"Text", 1, kDtText, gui, u""},
                                              {u"Decimal Places", 1, kDtEnum, gui, u""}}),
                                    u"Text To Float", p.handle++, "ui_text_to_float");
    for (PlugRecord* plug : text.plugs) p.r.Decorate(*plug, "Plug_decorator_sdk2").Int32(-1);
    p.r.AddChild(p.top, text.record);
    // Plug indices follow the order of the pin lists above: 1 is the converter's "Text" output, 0
    // the entry's "Text" input.
    p.Wire(*text.plugs[1], *entry.plugs[0]);
    ModuleRecord& control = AddControl(p, u"Text Entry", "Ctl_Text", kTextControlAt);
    p.top.patchManager = &TextParameterRecord(p.r.Model(), control.record, p.handle++, u"Text",
                                              kTextControlStart, u"");
  };
  return options;
}

}  // namespace

std::vector<std::uint8_t> WriteEntryProject() {
  return WritePlayThroughProject(EntryOptions(false));
}

std::vector<std::uint8_t> WriteEntriesProject() {
  return WritePlayThroughProject(EntryOptions(true));
}

// Starts from an inverted rectangle, so the first matching pixel sets all four sides and later
// ones only widen it. Right and bottom are exclusive: background from x 10 to 19 gives 10 and 20,
// returned as 7 and 23. Any pixel of the background colour counts, so nothing else on the screen
// may use it.
platform::RECT EntryRectIn(const platform::Surface& screen) {
  platform::RECT r{screen.Width(), screen.Height(), 0, 0};
  for (std::int32_t y = 0; y < screen.Height(); ++y)
    for (std::int32_t x = 0; x < screen.Width(); ++x)
      if ((screen.Pixel(x, y) & 0xFFFFFF) == kEntryBackground)
        r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1),
             std::max(r.bottom, y + 1)};
  // With no match, right is still 0 and left still the screen's width.
  if (r.right <= r.left) return {};
  return {r.left - 3, r.top - 3, r.right + 3, r.bottom + 3};
}

// Paints the expected text on a surface of its own and slides that over `area` until every pixel
// agrees. An area smaller than the painted text gives false, since neither search loop then finds
// a position to try.
bool EntryShows(const platform::Surface& screen, const platform::RECT& area,
                std::u16string_view shown, std::uint32_t colour, std::uint32_t background) {
  const auto font = platform::Font::Create({kEntryFace, kEntrySize});
  std::int32_t width = 0;
  for (const char16_t c : shown) width += font->Advance(c);
  platform::Surface part(width, font->Ascent() + font->Descent());
  part.Fill(background);
  std::int32_t pen = 0;
  // The text is drawn one UTF-16 unit at a time, so `shown` must not hold surrogate pairs. The pen
  // moves by the same advances that were summed for the width, so the last character ends at the
  // surface's edge.
  for (const char16_t c : shown) {
    font->Draw(part, {0, 0, part.Width(), part.Height()}, pen, font->Ascent(),
               std::u16string_view(&c, 1), colour);
    pen += font->Advance(c);
  }
  // The bounds are inclusive: text 80 wide in an area 100 wide is tried at 21 left positions.
  for (std::int32_t top = area.top; top + part.Height() <= area.bottom; ++top)
    for (std::int32_t left = area.left; left + part.Width() <= area.right; ++left) {
      bool same = true;
      // Both loops test `same`, so a position is given up at its first differing pixel. Only the
      // screen's pixel is masked, so `colour` and `background` must have a zero top byte.
      for (std::int32_t y = 0; same && y < part.Height(); ++y)
        for (std::int32_t x = 0; same && x < part.Width(); ++x)
          same = (screen.Pixel(left + x, top + y) & 0xFFFFFF) == part.Pixel(x, y);
      if (same) return true;
    }
  return false;
}

}  // namespace quillon::test
