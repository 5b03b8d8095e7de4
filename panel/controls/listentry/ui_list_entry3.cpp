/*
 * Two windowless pickers share a base that holds pins 0 to 7 and turns list and choice into text.
 * A press, a key or the focus leads to each class's own BeginEdit, which opens either a combo box
 * attached to the same pin values or a tracked menu. The menu's pick comes back as a command id in
 * OnContextCommand, where it is decoded into an entry index again. Painting reads the pins afresh,
 * so a pin change only has to invalidate.
 */
#include "panel/controls/listentry/ui_list_entry3.h"

#include "engine/module/PinDatatype.h"
#include "engine/text/EnumList.h"
#include "panel/controls/listentry/EntryFace.h"
#include "panel/controls/native/CMyComboBox3.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/visual/PanelState.h"
#include "platform/gfx/DrawText.h"
#include "platform/gui/VirtualKeys.h"
#include "registry/ClassFactories.h"
#include "registry/InterfaceObject.h"

namespace quillon {

namespace {
namespace pin = list_entry_pin;

constexpr std::int32_t kEntriesGroup = 100;

// One table serves both classes, and `count` decides how much of it a class may see. Index 8 is
// refused for the list entry (count 7 + 1 = 8) but gives "Heading" for the popup menu (count 9 + 1
// = 10). The row order has to match the list_entry_pin constants, and `count` must not exceed the
// ten rows, as the index is checked against nothing else.
bool PickerPin(std::int32_t index, StaticPinRecord& out, std::int32_t count) {
  static constexpr StaticPinRecord kPins[] = {
      {u"Choice", kDirIn, kDtInt, nullptr, nullptr, PinFlags(), nullptr},
      {u"Item List", kDirIn, kDtText, nullptr, nullptr, PinFlags(), nullptr},
      {u"Style", kDirIn, kDtText, u"normal", nullptr, PinFlags(), nullptr},
      {u"Writeable", kDirIn, kDtBool, u"1", nullptr, PinFlags(), nullptr},
      {u"Greyed", kDirIn, kDtBool, nullptr, nullptr, PinFlags(), nullptr},
      {u"Hint", kDirIn, kDtText, nullptr, nullptr, PinFlags(), nullptr},
      {u"Menu Items", kDirIn, kDtText, nullptr, nullptr, PinFlags(), nullptr},
      {u"Menu Selection", kDirIn, kDtInt, nullptr, nullptr, PinFlags(), nullptr},
      {u"Heading", kDirIn, kDtText, u"Menu", nullptr, PinFlags(), nullptr},
      {u"Momentary", kDirIn, kDtBool, nullptr, nullptr, PinFlags(), nullptr},
  };
  if (index < 0 || index >= count) return false;
  out = kPins[index];
  return true;
}
bool ListEntryPin(std::int32_t index, StaticPinRecord& out) {
  return PickerPin(index, out, pin::kMenuSelection + 1);
}
bool PopupMenuPin(std::int32_t index, StaticPinRecord& out) {
  return PickerPin(index, out, pin::kMomentary + 1);
}
CVisualOb* NewListEntry(Module_Info&) { return new ui_list_entry3(); }
CVisualOb* NewPopupMenu(Module_Info&) { return new ui_menu_popup(); }

}  // namespace

QUILLON_REGISTER_GUI_CLASS("ui_list_entry3", &NewListEntry, &ListEntryPin);
QUILLON_REGISTER_GUI_CLASS("ui_menu_popup", &NewPopupMenu, &PopupMenuPin);

// The defaults passed here ("normal", "1") repeat those in kPins, as "Menu" does for the heading,
// so a change to one belongs in the other too.
ChoiceEntryBase::ChoiceEntryBase()
    : choice_(AddEntryInput<std::int32_t>(*this, pin::kChoice, nullptr, true)),
      itemList_(AddEntryInput<std::u16string>(*this, pin::kItemList, nullptr, true)),
      style_(AddEntryInput<std::u16string>(*this, pin::kStyle, u"normal", true)),
      writeable_(AddEntryInput<bool>(*this, pin::kWriteable, u"1", true)),
      greyed_(AddEntryInput<bool>(*this, pin::kGreyed, nullptr, true)),
      hint_(AddEntryInput<std::u16string>(*this, pin::kHint, nullptr, false)),
      menuItems_(AddEntryInput<std::u16string>(*this, pin::kMenuItems, nullptr, false)),
      menuSelection_(AddEntryInput<std::int32_t>(*this, pin::kMenuSelection, nullptr, false)) {
  SetFlags(kInitialFlags, true);
}

void ChoiceEntryBase::OnGuiPinUpdate(std::int32_t, std::int32_t) { Invalidate(false); }

void ChoiceEntryBase::BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x,
                                       std::int32_t y) {
  CPaintObject::BuildContextMenu(builder, x, y);
  AddMenuItemEntries(builder, this, menuItems_->GetValue());
}

VisualSize ChoiceEntryBase::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  // The size comes from the skin, the style and the limits. Neither the item list nor the choice
  // goes in, so picking a longer entry does not resize the object.
  const VisualSize size = EntrySampleSize(GetSkin(), style_->GetValue(), maxWidth, maxHeight);
  StoreCalcSize(size);
  return size;
}

void ChoiceEntryBase::PaintText(platform::DC& dc, std::u16string_view text) {
  PaintEntryText(*this, dc,
                 {text, style_->GetValue(), greyed_->GetValue(), true, platform::kDrawSingleLine});
}

bool ChoiceEntryBase::RunMenuItem(std::int32_t command) {
  return RunMenuSelection(command, *menuSelection_);
}

std::u16string ChoiceEntryBase::ChoiceText() {
  return EnumValueToText(itemList_->GetValue(), choice_->GetValue());
}

void ui_list_entry3::SetFocus() {
  CPaintObject::SetFocus();
  // An entry that is not writeable still takes the focus, but opens no editor.
  if (IsWriteable()) BeginEdit();
}

void ui_list_entry3::OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) {
  // The menu item commands are tried first; the base gets only those that RunMenuItem turns down.
  if (!RunMenuItem(id)) CPaintObject::OnContextCommand(id, x, y);
}

void ui_list_entry3::PaintSelf(platform::DC& dc) { PaintText(dc, ChoiceText()); }

void ui_list_entry3::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  // If the base's handling of the press moves the focus here, SetFocus and BeginEdit run inside
  // that call. The flag must therefore be up before it and down after it, so that BeginEdit can
  // tell a click from focus gained another way.
  pressing_ = true;
  CPaintObject::HandleLButtonDown(flags, x, y);
  pressing_ = false;
}

void ui_list_entry3::BeginEdit() {
  if (editor_) return;
  auto* combo = new CMyComboBox3();
  const RECT r = GetRect();
  // A child's rectangle counts from the entry's own corner, so only the width and height are taken
  // over: an entry from (40, 10) to (140, 30) gives {0, 0, 100, 20}.
  combo->SetRect({0, 0, r.right - r.left, r.bottom - r.top});
  combo->SetDeleteOnKillFocus(true);
  // The combo box reads and writes the values this entry's pins follow.
  combo->value.Attach(ChoicePin().Feature());
  combo->style.Attach(StylePin().Feature());
  combo->listOfValues.Attach(ItemListPin().Feature());
  AddOwnedChild(combo);
  combo->Show();
  OnChildActivated(combo, true, pressing_);
  if (pressing_) combo->Combo().ShowDropDown(true);
}

ui_menu_popup::ui_menu_popup()
    : heading_(AddEntryInput<std::u16string>(*this, pin::kHeading, u"Menu", true)),
      momentary_(AddEntryInput<bool>(*this, pin::kMomentary, nullptr, false)) {}

void ui_menu_popup::OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) {
  // `c` counts from the first item command and falls into three ranges: 0 to 99 are "Menu Items"
  // commands, 100 to 998 are list entries 0 to 898, and the rest go to the base. So 103 means the
  // entry with index 3.
  const std::int32_t c = id - entry_face::kFirstItemCommand;
  if (c < 0 || c >= kFirstEntryId + kMostEntries) {
    CPaintObject::OnContextCommand(id, x, y);
    return;
  }
  if (c < kFirstEntryId) {
    RunMenuItem(id);
    return;
  }
  it_enum_list it(ItemListPin().GetValue());
  // The list is read again here rather than kept from BeginEdit, so an index it no longer has, as
  // after a shorter list arrived, picks nothing.
  if (!it.FindIndex(c - kFirstEntryId)) return;
  ChoicePin().SetValue(it.value());
  // The chosen value goes out before the 0. With the pin back at 0, picking the same non-zero
  // entry again is a change of value once more.
  if (momentary_->GetValue()) ChoicePin().SetValue(0);
}

void ui_menu_popup::HandleKeyUp(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) {
  CPaintObject::HandleKeyUp(key, repeat, flags);
  if (key == platform::vk::kReturn || key == platform::vk::kSpace || key == platform::vk::kUp ||
      key == platform::vk::kDown)
    BeginEdit();
}

void ui_menu_popup::PaintSelf(platform::DC& dc) { PaintText(dc, heading_->GetValue()); }

void ui_menu_popup::HandleLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  CPaintObject::HandleLButtonDown(flags, x, y);
  BeginEdit();
}

void ui_menu_popup::BeginEdit() {
  ContextMenuBuilder& builder = ContextMenuBuilder::Instance();
  // The builder is a single shared instance; without the reset, items from an earlier menu could
  // appear in this one.
  builder.Reset();
  const std::int32_t choice = ChoicePin().GetValue();
  it_enum_list it(ItemListPin().GetValue());
  // The limit keeps the ids at 100 to 998, the range OnContextCommand accepts for entries; a
  // further entry would get id 999 and go to the base instead.
  for (it.First(); !it.IsDone() && it.index() < kMostEntries; it.Next()) {
    // A blank label gets no menu line, but the entries after it keep their list index: "A", blank,
    // "C" gives ids 100 and 102, which FindIndex resolves against the same positions.
    if (it.label().empty()) continue;
    // The check mark goes by value, not by position, so two entries with the same value are both
    // checked.
    builder.AddVisualItem(this, kFirstEntryId + it.index(), std::u16string(it.label()),
                          kEntriesGroup,
                          it.value() == choice ? MenuItemKind::checked : MenuItemKind::plain);
  }
  // Set before the menu is tracked, so that the command of a pick finds its way to this object.
  Panel().contextMenuTarget = this;
  const POINT corner = MapToScreen(0, 0);
  builder.TrackMenu(corner.x, corner.y, GetHostWindow());
}

}  // namespace quillon
