// The list entry and popup menu on GUI pins, driven headless: the shown text, the in-place combo
// box, the tracked menu of entries and the "Menu Items" commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/features/variable.h"
#include "panel/controls/listentry/ui_list_entry3.h"
#include "panel/controls/native/CMyComboBox3.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "platform/gui/HeadlessWindow.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {
namespace list_entry_test {

using platform::RECT;

// Hears every value the followed feature takes.
class Recorder final : public control_std<std::int32_t, MetaData_none> {
 public:
  void OnValueChanged() override { values.push_back(GetValue()); }
  std::vector<std::int32_t> values;
};

// Attaching leaves the pin's own default value observed by it; letting go frees it.
template <class T>
void WireTo(GuiPinIn<T>& pin, variable<T, MetaData_none>& value) {
  auto* own = pin.Feature();
  pin.Attach(&value);
  if (own != &value) own->RemoveObserver(&pin);
}

// The values at the far end of the picker's wires.
struct Wires {
  variable<std::int32_t, MetaData_none> choice{0};
  variable<std::u16string, MetaData_none> items{u""};
  variable<std::u16string, MetaData_none> menuItems{u""};
  variable<std::int32_t, MetaData_none> selection{0};
  Recorder choices, selections;
  Wires() {
    choices.Attach(&choice);
    selections.Attach(&selection);
  }
  template <class T>
  static void Wire(GuiPinIn<T>& pin, variable<T, MetaData_none>& value) {
    WireTo(pin, value);
  }
  void Connect(ChoiceEntryBase& picker) {
    Wire(picker.ChoicePin(), choice);
    Wire(picker.ItemListPin(), items);
    Wire(picker.MenuItemsPin(), menuItems);
    Wire(picker.MenuSelectionPin(), selection);
    choices.values.clear();
    selections.values.clear();
  }
};

struct ListEntryTest : ::testing::Test {
  void TearDown() override { platform::SetFocusWindow(nullptr); }
  template <class Picker>
  Picker* Add(Picker* picker) {
    wires.Connect(*picker);
    window.AddOwnedChild(picker);
    picker->SetRect({10, 10, 90, 30});
    picker->Show();
    return picker;
  }
  // The shown menu's item of that text; 0 when it has none.
  std::int32_t MenuId(const std::u16string& text) {
    const platform::Menu* menu = window.Headless().ShownMenu();
    if (!menu) return 0;
    for (const platform::MenuItem& item : menu->items)
      if (item.text == text) return item.id;
    return 0;
  }
  std::size_t MenuSize() {
    const platform::Menu* menu = window.Headless().ShownMenu();
    return menu ? menu->items.size() : 0;
  }
  void Choose(std::int32_t id) { window.Wnd()->Handler().WmCommand(id); }

  Wires wires;
  TestWindow window{{0, 0, 300, 300}};
};

TEST_F(ListEntryTest, TheListEntryShowsTheChosenEntrysTextOrNothing) {
  auto* entry = Add(new ui_list_entry3());
  wires.items.SetValue(u"a=1,b,c", nullptr);
  struct Case {
    std::int32_t choice;
    std::u16string shown;
  } cases[] = {{1, u"a"}, {2, u"b"}, {3, u"c"}, {7, u""}, {-1, u""}, {0, u""}};
  for (const Case& c : cases) {
    wires.choice.SetValue(c.choice, nullptr);
    EXPECT_EQ(entry->ChoiceText(), c.shown) << c.choice;
  }
  wires.items.SetValue(u"range 0,100000000", nullptr);
  wires.choice.SetValue(99999999, nullptr);
  EXPECT_EQ(entry->ChoiceText(), u"99999999");
  // Unwired pins read their defaults; the size stays within 4 and the sample plus 6.
  ui_list_entry3 bare;
  EXPECT_TRUE(bare.IsWriteable());
  EXPECT_EQ(bare.StylePin().GetValue(), u"normal");
  EXPECT_EQ(bare.CalcSize(1, 2), (VisualSize{4, 4}));
  EXPECT_EQ(ui_menu_popup().HeadingPin().GetValue(), u"Menu");
}

TEST_F(ListEntryTest, FocusOpensTheComboOnlyWhenWriteableAndAClickDropsItsListOpen) {
  wires.items.SetValue(u"Off=0,On=5", nullptr);
  auto* entry = Add(new ui_list_entry3());
  entry->WriteablePin().SetValue(false);
  entry->SetFocus();
  EXPECT_EQ(entry->Editor(), nullptr);

  entry->WriteablePin().SetValue(true);
  entry->SetFocus();
  auto* combo = dynamic_cast<CMyComboBox3*>(entry->Editor());
  ASSERT_NE(combo, nullptr);
  EXPECT_FALSE(combo->Combo().DroppedDown());  // from the keyboard it opens closed
  window.SetFocus();
  EXPECT_EQ(entry->Editor(), nullptr);  // ended with its focus

  // A press opens it dropped down; the user's pick reaches the wire.
  entry->OnLButtonDown(1, 5, 5);
  combo = dynamic_cast<CMyComboBox3*>(entry->Editor());
  ASSERT_NE(combo, nullptr);
  platform::controls::ComboBox& list = combo->Combo();
  ASSERT_TRUE(list.DroppedDown());
  list.ListWindow()->Handler().WmLButtonDown(1, 5, list.RowHeight() + 2);
  EXPECT_EQ(wires.choice.GetValue(), 5);
}

TEST_F(ListEntryTest, ThePopupOffersNonEmptyEntriesWithTheChoiceCheckedAndWritesThePick) {
  wires.items.SetValue(u",one,two", nullptr);
  wires.choice.SetValue(2, nullptr);
  auto* popup = Add(new ui_menu_popup());
  popup->WriteablePin().SetValue(false);  // not consulted by the menu
  wires.choices.values.clear();
  popup->OnLButtonDown(1, 5, 5);
  ASSERT_EQ(MenuSize(), 2u);
  const platform::Menu* menu = window.Headless().ShownMenu();
  EXPECT_FALSE(menu->items[0].checked);
  EXPECT_TRUE(menu->items[1].checked);
  Choose(MenuId(u"one"));
  EXPECT_EQ(wires.choices.values, (std::vector<std::int32_t>{1}));

  // Momentary: the value, then 0. Keys open it as a press does.
  popup->MomentaryPin().SetValue(true);
  wires.choices.values.clear();
  popup->HandleKeyUp(40, 1, 0);
  Choose(MenuId(u"two"));
  EXPECT_EQ(wires.choices.values, (std::vector<std::int32_t>{2, 0}));

  // A long list is cut at 899 entries; a huge range too.
  std::u16string many;
  for (int i = 0; i < 1000; ++i) many += u"e" + std::u16string(1, u'a' + i % 26) + u",";
  wires.items.SetValue(many, nullptr);
  popup->BeginEdit();
  EXPECT_EQ(MenuSize(), 899u);
  wires.items.SetValue(u"range 0,2000000000", nullptr);
  popup->BeginEdit();
  EXPECT_EQ(MenuSize(), 899u);
}

TEST_F(ListEntryTest, MenuItemsWriteTheirValueThenZeroAndPopupValuesFrom100PickAnEntry) {
  wires.menuItems.SetValue(u"five=5,big=100,neg=-3", nullptr);
  wires.items.SetValue(u"x=7,y=9", nullptr);
  auto* entry = Add(new ui_list_entry3());
  auto* popup = Add(new ui_menu_popup());
  popup->SetRect({10, 100, 90, 120});
  for (ChoiceEntryBase* picker : std::vector<ChoiceEntryBase*>{entry, popup}) {
    wires.selections.values.clear();
    window.Wnd()->Handler().WmContextMenu(picker->MapToScreen(5, 5));
    EXPECT_EQ(MenuId(u"neg"), 0);  // no command can carry it
    Choose(MenuId(u"five"));
    EXPECT_EQ(wires.selections.values, (std::vector<std::int32_t>{5, 0}));
  }
  // On the list entry 100 is a menu selection; on the popup menu it picks entry 0.
  wires.selections.values.clear();
  wires.choices.values.clear();
  window.Wnd()->Handler().WmContextMenu(popup->MapToScreen(5, 5));
  Choose(MenuId(u"big"));
  EXPECT_TRUE(wires.selections.values.empty());
  EXPECT_EQ(wires.choices.values, (std::vector<std::int32_t>{7}));
}

}  // namespace list_entry_test
}  // namespace
}  // namespace quillon::test
