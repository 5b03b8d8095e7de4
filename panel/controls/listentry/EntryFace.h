#pragma once
// What the windowless entry modules (list entry, popup menu, text entry) share: the size that
// fits "8888.8" in a style, the text drawn in the object's box in that style (greyed in the
// system's grey text colour), and the "Menu Items" list of their context menu, whose choice is
// written to "Menu Selection" and then back to 0. GUI thread only.

#include <cstdint>
#include <string>

#include "panel/pins/GuiPinDelegates.h"
#include "panel/pins/GuiPinIn.h"
#include "panel/pins/HasGuiPins.h"
#include "panel/visual/CVisualOb.h"
#include "platform/gfx/DC.h"

namespace quillon {

class ContextMenuBuilder;

namespace entry_face {
// Context-menu items answer 41301 + their value; the commands of GUI objects end at 42299.
inline constexpr std::int32_t kFirstItemCommand = 41301;
inline constexpr std::int32_t kLastItemCommand = 42299;
inline constexpr std::int32_t kMenuItemsGroup = 101;
inline constexpr std::int32_t kMargin = 3;
inline constexpr std::int32_t kSmallestSide = 4;
}  // namespace entry_face

// The extent of `text` in the style's font; zero without a skin or font.
VisualSize StyleTextExtent(skins::SkinInfo* skin, const std::u16string& style,
                           std::u16string_view text);
// The offered size, at most the extent of "8888.8" plus 6 and at least 4 on each axis.
VisualSize EntrySampleSize(skins::SkinInfo* skin, const std::u16string& style,
                           std::int32_t offeredWidth, std::int32_t offeredHeight);

struct EntryText {
  std::u16string_view text;
  const std::u16string& style;
  bool greyed = false;
  bool shrink = true;  // 3 pixels inside the client rectangle
  std::uint32_t format = 0;
};
void PaintEntryText(CVisualOb& object, platform::DC& dc, const EntryText& what);

// One item per entry of `items` whose value a command can carry (0..998).
void AddMenuItemEntries(ContextMenuBuilder& builder, CVisualOb* target,
                        const std::u16string& items);
// A command of the item range writes its value and then 0; false for other commands.
bool RunMenuSelection(std::int32_t command, GuiPinIn<std::int32_t>& selection);

// An input owned by `owner` with its default; a repainting one tells the owner of its changes.
template <class T>
GuiPinIn<T>* AddEntryInput(HasGuiPins& owner, std::int32_t index, const char16_t* defaultText,
                           bool repaint) {
  auto* input = new GuiPinIn<T>();
  owner.AddPin(index, input, true);
  input->SetFromText(defaultText ? defaultText : u"");
  if (repaint) input->AddDelegate(new GuiPinUpdateDelegate_C(owner, index));
  return input;
}

}  // namespace quillon
