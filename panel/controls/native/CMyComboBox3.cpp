/*
 * Shows a drop-down list on a panel and keeps it in step with its pins. Pin updates enter at
 * OnGuiPinUpdate and go on to SelectByValue or Fill, while a user's pick runs the other way, from
 * the combo's callback through OnUserChoice into the value pin. List updates that arrive without a
 * window are skipped, because Show fills the list itself once it has made one. The context menu is
 * separate from the list: its entries come from their own pin and report through menuSelection.
 */
#include "panel/controls/native/CMyComboBox3.h"

#include "engine/text/EnumList.h"
#include "panel/controls/native/SampleSize.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/pins/GuiPinDelegates.h"
#include "panel/skins/SkinInfo.h"
#include "panel/window/ClampSize.h"

namespace quillon {

namespace {
namespace combo_box3 {
constexpr std::uint32_t kFlags = 0x10800;
constexpr std::int32_t kListRoom = 100;
constexpr VisualSize kMinimum{4, 4};
constexpr std::int32_t kEdges = 4;
constexpr std::int32_t kMenuGroup = 101;
constexpr std::int32_t kLastMenuCommand = 42299;
// These are the pin indices, so their order must match the pins[] array in the constructor.
enum Pin : std::int32_t { kValue, kList, kStyle, kMenuItems, kMenuSelection, kHint };
}  // namespace combo_box3
}  // namespace

// The base is built before combo_, so it may only bind the reference here, which is all its
// constructor does.
CMyComboBox3::CMyComboBox3() : CNativeControl(combo_) {
  SetFlags(combo_box3::kFlags, true);
  IGuiPin* pins[] = {&value, &listOfValues, &style, &menuItems, &menuSelection, &hint};
  for (std::int32_t i = 0; i < 6; ++i)
    pins[i]->Connect(*this, i, new GuiPinUpdateDelegate_C(*this, i));
  combo_.onSelChange = [this] { OnUserChoice(); };
}

// The other pins need no action: style is read in Show and CalcSize, the menu entries when a menu
// is built, the hint when it is asked for.
void CMyComboBox3::OnGuiPinUpdate(std::int32_t index, std::int32_t) {
  if (index == combo_box3::kValue) SelectByValue();
  if (index == combo_box3::kList && Wnd()) Fill();
}

void CMyComboBox3::Fill() {
  combo_.ResetContent();
  it_enum_list it(listOfValues.GetValue());
  // AddString's result is the index for the item data, so text and value stay paired wherever the
  // entry lands.
  for (it.First(); !it.IsDone() && combo_.Count() < kMaxComboItems; it.Next())
    combo_.SetItemData(combo_.AddString(std::u16string(it.label())), it.value());
  SelectByValue();
}

// The first match wins: with item values 5, 7, 7 and a wanted 7, index 1 is selected. A wanted 9
// falls back to index 0 while the pin keeps its 9, and an empty list gets -1, no selection.
void CMyComboBox3::SelectByValue() {
  const std::int32_t wanted = value.GetValue();
  for (std::int32_t i = 0; i < combo_.Count(); ++i) {
    if (combo_.GetItemData(i) == wanted) {
      combo_.SetCurSel(i);
      return;
    }
  }
  combo_.SetCurSel(combo_.Count() > 0 ? 0 : -1);
}

void CMyComboBox3::OnUserChoice() {
  // The choice itself must not end an in-place list: it takes the focus back.
  const bool saved = deleteOnKillFocus_;
  deleteOnKillFocus_ = false;
  value.SetValue(static_cast<std::int32_t>(combo_.GetItemData(combo_.GetCurSel())));
  combo_.TakeFocus();
  deleteOnKillFocus_ = saved;
}

void CMyComboBox3::Show() {
  CreateControlWindow();
  CWndOb* owner = OwningWindowObject();
  combo_.SetListParent(owner ? owner->Wnd() : nullptr);
  const RECT r = GetRect();
  // A field 20 pixels high gives a drop height of 120. SetRect repeats the sum, so a resized field
  // keeps the same room for its list.
  combo_.SetDropHeight(r.bottom - r.top + combo_box3::kListRoom);
  if (skins::SkinInfo* skin = GetSkin()) combo_.SetFont(skin->GetFontByName(style.GetValue()));
  Fill();
  SetFlags(vflag::kTooltip, true);
  CWndOb::Show();
  if (platform::Window* window = Wnd()) window->Raise();
}

void CMyComboBox3::SetRect(const RECT& rect) {
  CWndOb::SetRect(rect);
  combo_.SetDropHeight(rect.bottom - rect.top + combo_box3::kListRoom);
  if (platform::Window* window = Wnd()) window->InvalidateAll(true);
}

void CMyComboBox3::BuildContextMenu(ContextMenuBuilder& builder, std::int32_t x, std::int32_t y) {
  CNativeControl::BuildContextMenu(builder, x, y);
  it_enum_list it(menuItems.GetValue());
  std::int32_t count = 0;
  for (it.First(); !it.IsDone() && count < kMaxComboItems; it.Next(), ++count)
    builder.AddVisualItem(this, it.value(), std::u16string(it.label()), combo_box3::kMenuGroup,
                          MenuItemKind::plain);
}

// Ids in the range carry the entry's value as an offset from kFirstRunning, so that first id
// stands for 0. Ids outside it belong to the base.
void CMyComboBox3::OnContextCommand(std::int32_t id, std::int32_t x, std::int32_t y) {
  if (id < menu_command::kFirstRunning || id > combo_box3::kLastMenuCommand) {
    CNativeControl::OnContextCommand(id, x, y);
    return;
  }
  menuSelection.SetValue(id - menu_command::kFirstRunning);
  // Back to 0 at once, so that choosing the same entry again changes the pin again.
  menuSelection.SetValue(0);
}

VisualSize CMyComboBox3::CalcSize(std::int32_t maxWidth, std::int32_t maxHeight) {
  // The width comes from a sample number and not from the entries, so a long entry does not widen
  // the field.
  const VisualSize size = ClampSize(SampleTextSize(GetSkin(), style.GetValue(), combo_box3::kEdges),
                                    {maxWidth, maxHeight}, combo_box3::kMinimum);
  StoreCalcSize(size);
  return size;
}

void CMyComboBox3::MsgLButtonDown(std::uint32_t flags, std::int32_t x, std::int32_t y) {
  if (CVisualOb* parent = GetParent()) parent->OnChildActivated(this, true, true);
  combo_.TakeFocus();
  CNativeControl::MsgLButtonDown(flags, x, y);
}

void CMyComboBox3::MsgChar(std::uint32_t character) {
  CNativeControl::MsgChar(character);
  OnCharTab(character);
}

void CMyComboBox3::MsgKillFocus() {
  CNativeControl::MsgKillFocus();
  EndInPlace();
}

void CMyComboBox3::EndInPlace() {
  // Hidden, it stays in its parent, which deletes or shows it with the rest of the panel.
  if (deleteOnKillFocus_ && TestFlags(vflag::kVisible))
    deleter_.Post([this] {
      // The parent is looked up when the posted action runs, not when it is posted. DeleteChild
      // destroys this object, so nothing may follow it here.
      if (CVisualOb* parent = GetParent()) parent->DeleteChild(this);
    });
}

}  // namespace quillon
