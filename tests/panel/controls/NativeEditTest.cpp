// The panel's edits on our own edit box, driven headless with the messages a window gets: typing
// and Tab commit once, values from outside are not edits, sizes by kind, read-only parameters,
// and the in-place editor that deletes itself when it loses the focus.
#include <gtest/gtest.h>

#include <cstring>

#include "document/features/generic_parameter.h"
#include "document/features/variable.h"
#include "document/skins/StoredSkins.h"
#include "engine/module/PinDatatype.h"
#include "panel/controls/ParamWatcher.h"
#include "panel/controls/native/CMyEdit.h"
#include "panel/controls/native/CMyEdit2.h"
#include "panel/skins/SkinManager.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/HeadlessWindow.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"

namespace quillon::test {
namespace {
namespace native_edit_test {

using platform::RECT;

class Parameter final : public generic_parameter {
 public:
  Parameter(std::int32_t datatype, std::u16string value)
      : datatype_(datatype), value_(std::move(value)) {}
  std::u16string GetValueText() override { return value_; }
  // The user's write through a face.
  void SetValueText(const std::u16string& text) override {
    writes.push_back(text);
    FromHost(text);
  }
  // A change from the host or the DSP side.
  void FromHost(const std::u16string& text) {
    value_ = text;
    Notify(generic_parameter::kChanged, 0);
  }
  std::int32_t GetDatatype() override { return datatype_; }
  std::u16string GetListText() override { return {}; }
  bool IsWritable() override { return writable; }
  std::u16string GetHintText() override { return u"hint"; }

  bool writable = true;
  std::vector<std::u16string> writes;

 private:
  std::int32_t datatype_;
  std::u16string value_;
};

std::u16string TestFamily() {
  return {kTestFontFamily, kTestFontFamily + std::strlen(kTestFontFamily)};
}

struct SkinnedWindow : TestWindow {
  explicit SkinnedWindow(skins::SkinInfo* skin_) : TestWindow({0, 0, 300, 200}), skin(skin_) {}
  skins::SkinInfo* GetSkin() override { return skin; }
  skins::SkinInfo* skin;
};

struct NativeEditTest : ::testing::Test {
  static void SetUpTestSuite() {
    static TempFolder folder;
    static const bool installed = (InstallTestFont(folder.Path()), true);
    (void)installed;
  }
  void SetUp() override {
    manager.AddStoredSkins({StoredSkin{u"test",
                                       {},
                                       {{u"control_edit", TestFamily(), 10, 0, -1, 1},
                                        {u"normal", TestFamily(), 10, 0, -1, 1},
                                        {u"centred", TestFamily(), 10, 0, -1, 0x8},
                                        {u"right", TestFamily(), 10, 0, -1, 0x10}}}});
    window = std::make_unique<SkinnedWindow>(manager.FindSkin(u"test"));
  }
  void TearDown() override { platform::SetFocusWindow(nullptr); }

  template <class Edit>
  Edit* Add(Edit* edit, RECT rect, std::int32_t tabIndex) {
    window->AddOwnedChild(edit);
    edit->SetRect(rect);
    edit->SetTabIndex(tabIndex);
    edit->Show();
    return edit;
  }
  static void Type(CWndOb* control, std::u16string_view text) {
    for (char16_t c : text) control->Wnd()->Handler().WmChar(c, 1, 0);
  }
  static void Click(CWndOb* control) { control->Wnd()->Handler().WmLButtonDown(1, 3, 3); }

  skins::SkinManager manager;
  std::unique_ptr<SkinnedWindow> window;
};

TEST_F(NativeEditTest, TypingThenTabCommitsOnceAndTheFocusMovesOn) {
  Parameter first(kDtFloat, u"1.5"), second(kDtFloat, u"2");
  CMyEdit* a = Add(new CMyEdit(), {0, 0, 60, 14}, 1);
  CMyEdit* b = Add(new CMyEdit(), {0, 20, 60, 34}, 2);
  a->Attach(&first);
  b->Attach(&second);
  EXPECT_EQ(a->Edit().Text(), u"1.5");

  a->SetFocus();  // as Tab brings it: everything selected, typing replaces it
  EXPECT_EQ(platform::FocusWindow(), a->Wnd());
  EXPECT_EQ(a->Edit().Selection(), (std::pair<std::int32_t, std::int32_t>{0, 3}));
  Type(a, u"42");
  EXPECT_TRUE(first.writes.empty());
  Type(a, u"\t");
  EXPECT_EQ(first.writes, std::vector<std::u16string>{u"42"});
  EXPECT_EQ(Panel().focusOwner, b);
  EXPECT_EQ(platform::FocusWindow(), b->Wnd());
  // Keys a backend still delivers to the first window reach the focused one.
  Type(a, u"5");
  EXPECT_EQ(a->Edit().Text(), u"42");
  EXPECT_EQ(b->Edit().Text(), u"5");
  // The next focus change finds nothing pending in the first.
  window->SetFocus();
  Click(a);
  window->SetFocus();
  EXPECT_EQ(first.writes.size(), 1u);
  EXPECT_EQ(second.writes, std::vector<std::u16string>{u"5"});

  // A click puts the caret where it lands; Enter commits by moving the focus on, and is not typed.
  Click(a);
  Type(a, u"7\r");
  EXPECT_EQ(first.writes.back(), u"742");
  EXPECT_EQ(Panel().focusOwner, b);
}

TEST_F(NativeEditTest, AValueFromOutsideReplacesTheTextAndIsNotAnEdit) {
  Parameter p(kDtFloat, u"1");
  CMyEdit* edit = Add(new CMyEdit(), {0, 0, 60, 14}, 1);
  edit->Attach(&p);
  Click(edit);
  p.FromHost(u"3.25");
  EXPECT_EQ(edit->Edit().Text(), u"3.25");
  EXPECT_FALSE(edit->EditPending());
  window->SetFocus();
  EXPECT_TRUE(p.writes.empty());
}

TEST_F(NativeEditTest, WidthsFollowTheParameterKindAndTheStructureViewRoundsToEven) {
  // The test font's characters are 6 wide and 10 high.
  struct Case {
    std::int32_t datatype, widthChars;
    VisualSize size;
  };
  for (const Case c : {Case{kDtText, -1, {38, 10}}, Case{kDtFloat, -1, {26, 10}},
                       Case{kDtEnum, -1, {26, 10}}, Case{kDtFloat, 5, {32, 10}}}) {
    SCOPED_TRACE(c.datatype);
    Parameter p(c.datatype, u"x");
    CMyEdit* edit = Add(new CMyEdit(), {0, 0, 60, 14}, 1);
    edit->SetWidthChars(c.widthChars);
    edit->Attach(&p);
    EXPECT_EQ(edit->GetMinimumSize(), c.size);
    EXPECT_EQ(edit->CalcSize(500, 500), c.size);
    window->DeleteChild(edit);
  }
  // Constructed for text, before any parameter.
  EXPECT_EQ(Add(new CMyEdit(kDtText), {0, 0, 60, 14}, 1)->GetMinimumSize(), (VisualSize{38, 10}));
}

TEST_F(NativeEditTest, AParameterThatIsNotWritableTakesNoTypingAndAGoneOneTakesNoCommit) {
  Parameter p(kDtFloat, u"1");
  p.writable = false;
  CMyEdit* edit = Add(new CMyEdit(), {0, 0, 60, 14}, 1);
  edit->Attach(&p);
  EXPECT_TRUE(edit->TestFlags(vflag::kReadOnly));
  EXPECT_EQ(edit->GetHintText(), u"hint");
  Click(edit);
  Type(edit, u"9");
  window->SetFocus();
  EXPECT_EQ(edit->Edit().Text(), u"1");
  EXPECT_TRUE(p.writes.empty());

  auto gone = std::make_unique<Parameter>(kDtFloat, u"5");
  CMyEdit* orphan = Add(new CMyEdit(), {0, 20, 60, 34}, 2);
  orphan->Attach(gone.get());
  gone.reset();
  EXPECT_EQ(orphan->GetParameter(), nullptr);
  Click(orphan);
  Type(orphan, u"8");
  window->SetFocus();  // nothing to write to, nothing crashes
  EXPECT_EQ(orphan->GetHintText(), u"");
}

TEST_F(NativeEditTest, AnInPlaceEditorCommitsAndIsDeletedOnceItsFocusMessageHasReturned) {
  variable<std::u16string, MetaData_none> labelText(u"old");
  auto* edit = new CMyEdit2();
  edit->text.Attach(&labelText);
  edit->SetDeleteOnKillFocus(true);
  Add(edit, {10, 10, 100, 24}, -1);
  EXPECT_EQ(edit->Edit().Text(), u"old");
  edit->SetFocus();  // as the label opens it: the old text selected
  Type(edit, u"new");
  ASSERT_EQ(window->Headless().Children().size(), 1u);

  // Clicking elsewhere on the panel takes the focus from it; the kill-focus handler asks its
  // parent to delete it, which must wait until the handler is done (ASan sees any later use).
  window->SetFocus();
  EXPECT_EQ(labelText.GetValue(), u"new");
  EXPECT_TRUE(window->Headless().Children().empty());
  auto it = window->CreateChildIterator();
  it->First();
  EXPECT_TRUE(it->IsDone());

  // The same through Enter on a single-line editor: the focus moves to the window.
  auto* second = new CMyEdit2();
  second->text.Attach(&labelText);
  second->SetDeleteOnKillFocus(true);
  Add(second, {10, 10, 100, 24}, -1);
  second->SetFocus();
  Type(second, u"again\r");
  EXPECT_EQ(labelText.GetValue(), u"again");
  EXPECT_TRUE(window->Headless().Children().empty());
}

TEST_F(NativeEditTest, AMultiLineEditorTypesEnterAsANewLine) {
  variable<std::u16string, MetaData_none> text(u"");
  variable<bool, MetaData_none> multi(true);
  auto* edit = new CMyEdit2();
  edit->text.Attach(&text);
  edit->multiLine.Attach(&multi);
  Add(edit, {0, 0, 100, 40}, 1);
  Click(edit);
  Type(edit, u"a\rb");
  EXPECT_EQ(edit->Edit().Text(), u"a\nb");
  EXPECT_EQ(Panel().focusOwner, edit);
  window->SetFocus();
  EXPECT_EQ(text.GetValue(), u"a\nb");
}

TEST_F(NativeEditTest, ATextEntryEditAlignsByItsStyleAndFitsANumber) {
  // 62 wide: the border and a margin on each side leave 58 from x = 2; "ab" is 12 wide.
  struct Case {
    const char16_t* style;
    std::int32_t firstX;
  };
  for (const Case c : {Case{u"normal", 2}, Case{u"centred", 2 + 23}, Case{u"right", 2 + 46}}) {
    SCOPED_TRACE(c.firstX);
    variable<std::u16string, MetaData_none> text(u"ab"), style(c.style);
    auto* edit = new CMyEdit3();
    edit->text.Attach(&text);
    edit->styleName.Attach(&style);
    Add(edit, {0, 0, 62, 14}, 1);
    EXPECT_EQ(edit->Edit().CaretPoint().x, c.firstX);
    // "8888.8" is 36 wide; the height has two edges of 2.
    EXPECT_EQ(edit->CalcSize(500, 500), (VisualSize{36, 14}));
    EXPECT_EQ(edit->CalcSize(20, 3), (VisualSize{20, 4}));
    window->DeleteChild(edit);
  }
}

}  // namespace native_edit_test
}  // namespace
}  // namespace quillon::test
