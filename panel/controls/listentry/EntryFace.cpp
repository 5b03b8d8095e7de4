/*
 * Supplies the measuring, painting and context-menu steps shared by the entry controls. Size and
 * text both come from a named skin style, and each function copes with a missing skin. The menu
 * works in two halves that must agree on the command range: AddMenuItemEntries offers only the
 * values a command can carry, and RunMenuSelection turns a chosen command back into such a value
 * and writes it to the selection pin.
 */
#include "panel/controls/listentry/EntryFace.h"

#include "engine/text/EnumList.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/skins/SkinInfo.h"
#include "panel/skins/TextStyle.h"
#include "panel/skins/TextStyleScope.h"
#include "panel/window/ClampSize.h"
#include "platform/gfx/DrawText.h"
#include "platform/gui/SystemLook.h"

namespace quillon {

namespace {
using namespace entry_face;
constexpr std::int32_t kSampleRoom = 2 * kMargin;
// 42299 - 41301 gives 998, the largest value that still fits the command range.
constexpr std::int32_t kHighestItemValue = kLastItemCommand - kFirstItemCommand;
// A project's "range 0,100000000" is looked at only so far.
constexpr std::int32_t kMostItemsLooked = 65536;
}  // namespace

VisualSize StyleTextExtent(skins::SkinInfo* skin, const std::u16string& style,
                           std::u16string_view text) {
  const std::shared_ptr<platform::Font> font = skin ? skin->GetFontByName(style) : nullptr;
  if (!font || text.empty()) return {0, 0};
  const platform::POINT extent = font->TextExtent(std::u16string(text));
  return {extent.x, extent.y};
}

VisualSize EntrySampleSize(skins::SkinInfo* skin, const std::u16string& style,
                           std::int32_t offeredWidth, std::int32_t offeredHeight) {
  const VisualSize sample = StyleTextExtent(skin, style, u"8888.8");
  // With a sample of 40 x 13 the limit is 46 x 19, so an offer of 200 x 10 becomes 46 x 10 and an
  // offered width of 2 is raised to 4.
  return ClampSize({offeredWidth, offeredHeight},
                   {sample.cx + kSampleRoom, sample.cy + kSampleRoom},
                   {kSmallestSide, kSmallestSide});
}

void PaintEntryText(CVisualOb& object, platform::DC& dc, const EntryText& what) {
  skins::SkinInfo* skin = object.GetSkin();
  // Static, so the reference below stays valid without a skin and the fallback is made once.
  static const skins::TextStyle kWithoutSkin = skins::MakeTextStyle(u"", 0);
  const skins::TextStyle& look = skin ? skin->FindStyle(what.style) : kWithoutSkin;
  skins::TextStyleScope scope;
  scope.Begin(skin, dc, what.style, -1);
  platform::RECT box = object.GetClientRect();
  if (what.shrink)
    box = {box.left + kMargin, box.top + kMargin, box.right - kMargin, box.bottom - kMargin};
  if (!(look.flags & skins::kStyleTransparent) && look.background != skins::kNoBackground)
    dc.FillRect(box, platform::ToSurfaceColour(static_cast<std::uint32_t>(look.background)));
  dc.SetTextAlign(0);
  // Set after the scope has begun, so that the grey is applied over the style's own text settings.
  if (what.greyed) dc.SetTextColor(platform::GetSysColour(platform::SysColour::grayText));
  std::uint32_t format = what.format;
  // Centring wins when a style carries both flags; the caller's own format bits are kept.
  if (look.flags & skins::kStyleCentred)
    format |= platform::kDrawCentre;
  else if (look.flags & skins::kStyleRight)
    format |= platform::kDrawRight;
  platform::DrawTextIn(dc, box, what.text, format);
  // The DC is restored after the drawing, as the text relies on what the scope set up.
  scope.Restore(dc);
}

void AddMenuItemEntries(ContextMenuBuilder& builder, CVisualOb* target,
                        const std::u16string& items) {
  std::int32_t looked = 0;
  it_enum_list it(items);
  // Skipped entries count towards the limit too, so a long range of unusable values still ends the
  // loop after 65536 steps.
  for (it.First(); !it.IsDone() && looked < kMostItemsLooked; it.Next(), ++looked) {
    if (it.value() < 0 || it.value() > kHighestItemValue) continue;
    builder.AddVisualItem(target, it.value(), std::u16string(it.label()), kMenuItemsGroup,
                          MenuItemKind::plain);
  }
}

bool RunMenuSelection(std::int32_t command, GuiPinIn<std::int32_t>& selection) {
  // The inverse of the command numbering: 41304 writes 3. Commands outside the range leave the pin
  // untouched, so the caller can try them elsewhere.
  if (command < kFirstItemCommand || command > kLastItemCommand) return false;
  // The value, then back to 0 so that choosing the same item again is heard.
  selection.SetValue(command - kFirstItemCommand);
  selection.SetValue(0);
  return true;
}

}  // namespace quillon
