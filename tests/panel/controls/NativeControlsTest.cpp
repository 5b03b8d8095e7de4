// The panel's track bar, push button and drop-down list on our own controls, driven headless:
// positions both ways, presses from the mouse and the space bar, lists from enum texts.
#include <gtest/gtest.h>

#include "document/features/generic_parameter.h"
#include "document/features/variable.h"
#include "panel/controls/ParamWatcher.h"
#include "panel/controls/native/CMyBrowseButton2.h"
#include "panel/controls/native/CMyButton.h"
#include "panel/controls/native/CMyComboBox3.h"
#include "panel/controls/native/CMySliderCtrl.h"
#include "panel/menus/ContextMenuBuilder.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/HeadlessWindow.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {
namespace native_controls_test {

using platform::RECT;

// A float parameter as the document controls give it: normalised 0..1.
class Normalised final : public generic_parameter {
 public:
  float GetNormalized() override { return value; }
  // The control's way in: the write is recorded before the notice goes out. A test that plays the
  // host sets value directly and calls Notify, which leaves writes untouched, so anything found
  // there came from the control.
  void SetNormalized(float x) override {
    writes.push_back(x);
    value = x;
    Notify(generic_parameter::kChanged, 0);
  }
  std::u16string GetValueText() override { return {}; }
  void SetValueText(const std::u16string&) override {}
  std::int32_t GetDatatype() override { return 3; }
  std::u16string GetListText() override { return {}; }

  float value = 0;
  std::vector<float> writes;
};

struct NativeControlsTest : ::testing::Test {
  // The focus window is kept outside the fixture, so it is cleared here before the windows of this
  // test are destroyed.
  void TearDown() override { platform::SetFocusWindow(nullptr); }
  template <class Control>
  Control* Add(Control* control, RECT rect) {
    window.AddOwnedChild(control);
    control->SetRect(rect);
    control->Show();
    return control;
  }
  TestWindow window{{0, 0, 300, 300}};
};

// The bar runs upside down against the parameter: position 0 is the full value and 100 is zero, so
// 0.25 stands at 75. Attaching moves the thumb without a write.
TEST_F(NativeControlsTest, TheTrackBarShowsTheParameterSilentlyAndWritesOnlyTheUsersScrolling) {
  Normalised p;
  p.value = 0.25f;
  CMySliderCtrl* slider = Add(new CMySliderCtrl(), {0, 0, 30, 120});
  slider->Attach(&p);
  EXPECT_EQ(slider->Bar().GetPos(), 75);
  EXPECT_TRUE(p.writes.empty());
  EXPECT_EQ(slider->Bar().RangeMax(), 100);
  EXPECT_EQ(slider->Bar().TicFreq(), 10);

  // Drag the thumb to position 10.
  platform::WindowHandler& h = slider->Wnd()->Handler();
  const RECT thumb = slider->Bar().ThumbRect();
  // The press has to land on the thumb, so x is its middle and y comes from the bar's own mapping
  // of position 75.
  const std::int32_t x = (thumb.left + thumb.right) / 2;
  h.WmLButtonDown(1, x, slider->Bar().YOf(75));
  h.WmMouseMove(1, x, slider->Bar().YOf(10));
  h.WmLButtonUp(0, x, slider->Bar().YOf(10));
  EXPECT_EQ(slider->Bar().GetPos(), 10);
  // A drag may write more than once on its way, so only the last write is compared; the ASSERT
  // keeps back() off an empty vector. Position 10 is (100 - 10) / 100 = 0.9.
  ASSERT_FALSE(p.writes.empty());
  EXPECT_FLOAT_EQ(p.writes.back(), 0.9f);

  // Rounding table: trunc(100 - 100 x norm + 0.5).
  for (const auto& [norm, pos] : {std::pair{0.0f, 100}, {1.0f, 0}, {0.333f, 67}, {0.996f, 0}}) {
    // Emptied in each round so that a write caused by the notice below would show. For 0.333 the
    // sum is 100 - 33.3 + 0.5 = 67.2, cut to 67; for 0.996 it is 0.9, cut to 0.
    p.writes.clear();
    p.value = norm;
    p.Notify(generic_parameter::kChanged, 0);
    EXPECT_EQ(slider->Bar().GetPos(), pos) << norm;
    EXPECT_TRUE(p.writes.empty());
  }
}

TEST_F(NativeControlsTest, TheButtonWritesOneOnPressAndZeroOnReleaseFromMouseAndSpaceBar) {
  Normalised p;
  variable<float, MetaData_ranged<float>> position(0.0f);
  CMyButton* button = Add(new CMyButton(u"Go"), {0, 0, 40, 20});
  button->Attach(&p);
  // The button drives two targets at once, the attached parameter and this position pin, and both
  // are checked.
  button->position.Attach(&position);
  platform::WindowHandler& h = button->Wnd()->Handler();
  h.WmLButtonDown(1, 5, 5);
  EXPECT_EQ(position.GetValue(), 1.0f);
  EXPECT_TRUE(button->Button().Pushed());
  h.WmLButtonUp(0, 5, 5);
  EXPECT_EQ(position.GetValue(), 0.0f);
  // Key 32 is the space bar; it has to give the same one and zero as the mouse.
  h.WmKeyDown(32, 1, 0);
  EXPECT_EQ(position.GetValue(), 1.0f);
  h.WmKeyUp(32, 1, 0);
  EXPECT_EQ(position.GetValue(), 0.0f);
  // Exactly one write per press and one per release, over both ways of pressing.
  EXPECT_EQ(p.writes, (std::vector<float>{1, 0, 1, 0}));
  EXPECT_EQ(CMyButton().GetMinimumSize(), (VisualSize{20, 15}));
}

struct ComboPins {
  variable<std::int32_t, MetaData_none> value{0};
  variable<std::u16string, MetaData_none> list{u""};
  // The tests call this before Add(), so the combo already has its pins when it is first shown.
  void Connect(CMyComboBox3& combo) {
    combo.value.Attach(&value);
    combo.listOfValues.Attach(&list);
  }
};

TEST_F(NativeControlsTest, TheComboSelectsByValueSilentlyAndWritesTheUsersChoice) {
  ComboPins pins;
  // The entries carry their own values, so "On" is at index 1 but stands for 5. This tells
  // selecting by value apart from selecting by index.
  pins.list.SetValue(u"Off=0,On=5", nullptr);
  pins.value.SetValue(5, nullptr);
  auto* combo = new CMyComboBox3();
  pins.Connect(*combo);
  Add(combo, {0, 0, 80, 20});
  platform::controls::ComboBox& list = combo->Combo();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ItemText(list.GetCurSel()), u"On");
  pins.value.SetValue(7, nullptr);
  // No entry has the value 7: the list falls back to its first entry while the pin keeps 7.
  EXPECT_EQ(list.GetCurSel(), 0);
  EXPECT_EQ(pins.value.GetValue(), 7);  // selecting from the pin wrote nothing back

  // The user opens the list (it hangs 100 pixels below) and picks "On".
  platform::WindowHandler& h = combo->Wnd()->Handler();
  h.WmLButtonDown(1, 5, 5);
  ASSERT_TRUE(list.DroppedDown());
  platform::Window* drop = list.ListWindow();
  // Two pixels into the second row, which is "On". The pin then takes the entry's value 5 and not
  // its index 1.
  drop->Handler().WmLButtonDown(1, 5, list.RowHeight() + 2);
  EXPECT_EQ(pins.value.GetValue(), 5);
  EXPECT_FALSE(list.DroppedDown());

  // An empty list selects nothing; a million-entry range stops at the bound.
  pins.list.SetValue(u"", nullptr);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.GetCurSel(), -1);
  // Asks for 1,000,001 entries, of which the list keeps the first kMaxComboItems at most.
  pins.list.SetValue(u"range 0,1000000", nullptr);
  EXPECT_EQ(list.Count(), kMaxComboItems);
}

TEST_F(NativeControlsTest, AnInPlaceComboEndsWhenItLosesTheFocusButNotWhenTheUserChooses) {
  ComboPins pins;
  pins.list.SetValue(u"a,b,c", nullptr);
  auto* combo = new CMyComboBox3();
  pins.Connect(*combo);
  // Set before the combo is shown, as it governs what the first loss of focus does.
  combo->SetDeleteOnKillFocus(true);
  Add(combo, {0, 0, 80, 20});
  combo->Wnd()->Handler().WmLButtonDown(1, 5, 5);
  combo->Wnd()->Handler().WmKeyDown(40, 1, 0);  // Down chooses "b"
  // Entries without "=" are numbered from 0, so "b" is 1. The choice reached the pin while the
  // combo was still alive with its list open.
  EXPECT_EQ(pins.value.GetValue(), 1);
  ASSERT_EQ(window.Headless().Children().size(), 2u);  // the field and its open list
  // Takes the focus away, which deletes the combo and its list; the combo pointer must not be used
  // after this line.
  window.SetFocus();
  EXPECT_TRUE(window.Headless().Children().empty());

  // The panel's focus going to a windowless object ends it the same way.
  auto* again = new CMyComboBox3();
  pins.Connect(*again);
  again->SetDeleteOnKillFocus(true);
  Add(again, {0, 0, 80, 20});
  Box* other = window.Add(new Box("other", {0, 100, 20, 120}));
  again->SetFocus();
  // Makes sure the combo really held the focus, since otherwise the checks below would say nothing
  // about losing it.
  ASSERT_EQ(platform::FocusWindow(), again->Wnd());
  other->SetFocus();
  EXPECT_EQ(Panel().focusOwner, other);
  // A windowless object has no window to focus, so the panel's window gets the platform focus
  // while focusOwner names the object.
  EXPECT_EQ(platform::FocusWindow(), window.Wnd());
  EXPECT_TRUE(window.Headless().Children().empty());
}

// Hears every value the followed feature takes.
class Recorder final : public control_std<std::int32_t, MetaData_none> {
 public:
  void OnValueChanged() override { values.push_back(GetValue()); }
  std::vector<std::int32_t> values;
};

TEST_F(NativeControlsTest, TheComboOffersItsMenuItemsAndShowsItsHint) {
  variable<std::u16string, MetaData_none> items(u"One=3,Two=7"), hint(u"pick one");
  variable<std::int32_t, MetaData_none> selection(0);
  Recorder heard;
  heard.Attach(&selection);
  auto* combo = new CMyComboBox3();
  combo->menuItems.Attach(&items);
  combo->menuSelection.Attach(&selection);
  combo->hint.Attach(&hint);
  Add(combo, {0, 0, 80, 20});
  EXPECT_EQ(combo->GetHintText(), u"pick one");

  combo->Wnd()->Handler().WmContextMenu(combo->MapToScreen(5, 5));
  const platform::Menu* menu = window.Headless().ShownMenu();
  ASSERT_NE(menu, nullptr);
  // The ids are chosen when the menu is built, so the test looks "Two" up by its text; 0 means it
  // was not found.
  std::int32_t two = 0;
  for (const platform::MenuItem& item : menu->items)
    if (item.text == u"Two") two = item.id;
  ASSERT_NE(two, 0);
  heard.values.clear();  // what it heard when it attached
  combo->Wnd()->Handler().WmCommand(two);
  // The choice arrives as a pulse, 7 and then back to 0. Reading the pin afterwards would show
  // only the 0, which is why a recorder follows it.
  EXPECT_EQ(heard.values, (std::vector<std::int32_t>{7, 0}));
}

// Answers with a scripted file; while "open" it clicks the button again.
class Chooser final : public platform::FileChooser {
 public:
  std::optional<std::u16string> Choose(const platform::FileDialogRequest& request) override {
    requests.push_back(request.extension + u"|" + request.proposedName);
    // Clicks the button from inside its own dialog. If the button did not ignore that click,
    // Choose() would call itself without end, because reenter stays set.
    if (reenter) {
      reenter->WmLButtonDown(1, 5, 5);
      reenter->WmLButtonUp(0, 5, 5);
    }
    return answer;
  }
  // Empty stands for a cancelled dialog, which is the state a new Chooser starts in.
  std::optional<std::u16string> answer;
  platform::WindowHandler* reenter = nullptr;
  std::vector<std::u16string> requests;
};

TEST_F(NativeControlsTest, TheBrowseButtonWritesAChosenFileOnlyAndIgnoresAClickWhileOpen) {
  variable<std::u16string, MetaData_none> name(u"old.wav"), extension(u"wav");
  auto* button = new CMyBrowseButton2();
  button->fileName.Attach(&name);
  button->fileExtension.Attach(&extension);
  Add(button, {0, 0, 20, 20});
  auto chooser = std::make_shared<Chooser>();
  // The chooser is shared by the whole program, so the earlier one is kept and put back at the end
  // of the test.
  const std::shared_ptr<platform::FileChooser> before = platform::InstallFileChooser(chooser);
  platform::WindowHandler& h = button->Wnd()->Handler();
  auto click = [&] {
    h.WmLButtonDown(1, 5, 5);
    h.WmLButtonUp(0, 5, 5);
  };
  click();  // cancelled
  EXPECT_EQ(name.GetValue(), u"old.wav");
  chooser->answer = u"/samples/new.wav";
  chooser->reenter = &h;
  click();
  EXPECT_EQ(name.GetValue(), u"/samples/new.wav");
  // Two requests for two outer clicks, so the nested click asked for nothing. Both propose old.wav
  // because the cancelled first dialog left the name alone.
  EXPECT_EQ(chooser->requests, (std::vector<std::u16string>{u"wav|old.wav", u"wav|old.wav"}));
  platform::InstallFileChooser(before);
}

}  // namespace native_controls_test
}  // namespace
}  // namespace quillon::test
