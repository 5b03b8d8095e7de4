// The text entry on GUI pins, driven headless: presses on "Mouse Down", the in-place edit box,
// label mode, the box's window going with the focus and the "Menu Items" commands.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "document/features/variable.h"
#include "panel/controls/textentry/ui_text_entry3.h"
#include "platform/gui/HeadlessWindow.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {
namespace text_entry_test {

// Hears every value the followed feature takes.
template <class T>
class Recorder final : public control_std<T, MetaData_none> {
 public:
  void OnValueChanged() override { values.push_back(this->GetValue()); }
  std::vector<T> values;
};

// Attaching leaves the pin's own default value observed by it; letting go frees it.
template <class T>
void WireTo(GuiPinIn<T>& pin, variable<T, MetaData_none>& value) {
  auto* own = pin.Feature();
  pin.Attach(&value);
  if (own != &value) own->RemoveObserver(&pin);
}

struct TextEntryTest : ::testing::Test {
  void TearDown() override { platform::SetFocusWindow(nullptr); }
  ui_text_entry3* Add() {
    auto* entry = new ui_text_entry3();
    WireTo(entry->TextPin(), text);
    window.AddOwnedChild(entry);
    entry->SetRect({10, 10, 90, 30});
    entry->Show();
    return entry;
  }
  variable<std::u16string, MetaData_none> text{u"hello"};
  TestWindow window{{0, 0, 300, 300}};
};

TEST_F(TextEntryTest, APressSetsMouseDownUntilItsReleaseButNotInLabelMode) {
  ui_text_entry3* entry = Add();
  entry->WriteablePin().SetValue(false);
  Recorder<bool> heard;
  heard.Attach(&entry->MouseDownPin());
  heard.values.clear();
  entry->OnLButtonDown(1, 5, 5);
  entry->OnLButtonUp(0, 5, 5);
  EXPECT_EQ(heard.values, (std::vector<bool>{true, false}));
  EXPECT_TRUE(entry->IsMouseTarget());
  entry->labelMode = true;
  EXPECT_FALSE(entry->IsMouseTarget());
  // A label is as wide as its text; an empty one keeps the smallest height.
  text.SetValue(u"", nullptr);
  EXPECT_EQ(entry->CalcSize(100, 100), (VisualSize{0, 4}));
}

TEST_F(TextEntryTest, FocusOpensTheEditBoxOnTheSameTextOnlyWhenWriteable) {
  ui_text_entry3* entry = Add();
  entry->WriteablePin().SetValue(false);
  entry->SetFocus();
  EXPECT_EQ(entry->Editor(), nullptr);
  entry->WriteablePin().SetValue(true);
  entry->SetFocus();
  ASSERT_NE(entry->Editor(), nullptr);
  EXPECT_GE(entry->Editor()->GetRect().bottom, 20);
  EXPECT_EQ(entry->Editor()->GetRect().right, 80);
  window.SetFocus();
  EXPECT_EQ(entry->Editor(), nullptr);
  EXPECT_EQ(text.GetValue(), u"hello");  // nothing typed, nothing written

  // A text of the largest size opens and ends like any other.
  text.SetValue(std::u16string(1 << 20, u'x'), nullptr);
  entry->SetFocus();
  ASSERT_NE(entry->Editor(), nullptr);
  window.SetFocus();
  EXPECT_EQ(text.GetValue().size(), std::size_t{1} << 20);
}

// The box's window goes with the panel's (an editor closing) while it has the focus: what was typed
// is written once, also when the focus was another thread's (a host closing the editor away from
// the thread that ran it), and the hidden in-place box stays in its entry until it is deleted
// with the panel.
TEST_F(TextEntryTest, AnEditWhoseWindowGoesCommitsOnceAndAnInPlaceEditorStaysThreadTest) {
  for (const bool elsewhere : {false, true}) {
    SCOPED_TRACE(elsewhere ? "focused on another thread" : "focused here");
    ui_text_entry3* entry = Add();
    Recorder<std::u16string> heard;
    heard.Attach(&text);
    heard.values.clear();
    auto typeInto = [&] {
      entry->SetFocus();
      auto* box = dynamic_cast<CWndOb*>(entry->Editor());
      ASSERT_NE(box, nullptr);
      for (const char16_t c : u"ab") box->Wnd()->Handler().WmChar(c, 1, 0);
    };
    if (elsewhere)
      std::thread(typeInto).join();
    else
      typeInto();
    window.Hide();
    EXPECT_EQ(heard.values, (std::vector<std::u16string>{u"ab"}));
    EXPECT_NE(entry->Editor(), nullptr);
    // Nothing has the focus left to lose.
    platform::SetFocusWindow(nullptr);
    EXPECT_EQ(heard.values.size(), 1u);
    window.DeleteOwnedChildren();
    window.Show();
    text.SetValue(u"hello", nullptr);
  }
}

TEST_F(TextEntryTest, AMenuItemWritesItsValueThenZero) {
  ui_text_entry3* entry = Add();
  variable<std::u16string, MetaData_none> items(u"three=3");
  variable<std::int32_t, MetaData_none> selection(0);
  WireTo(entry->MenuItemsPin(), items);
  WireTo(entry->MenuSelectionPin(), selection);
  Recorder<std::int32_t> heard;
  heard.Attach(&selection);
  heard.values.clear();
  window.Wnd()->Handler().WmContextMenu(entry->MapToScreen(5, 5));
  const platform::Menu* menu = window.Headless().ShownMenu();
  ASSERT_NE(menu, nullptr);
  std::int32_t three = 0;
  for (const platform::MenuItem& item : menu->items)
    if (item.text == u"three") three = item.id;
  ASSERT_NE(three, 0);
  window.Wnd()->Handler().WmCommand(three);
  EXPECT_EQ(heard.values, (std::vector<std::int32_t>{3, 0}));
}

}  // namespace text_entry_test
}  // namespace
}  // namespace quillon::test
