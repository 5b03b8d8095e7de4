// Our own window controls, each on a headless window of its own with synthetic focus, key and
// mouse messages (an edit box's caret and clicks following every change of its text and font);
// one edit box typed into through a real X server; and the deferred deletion.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/gui/Clipboard.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/gui/HostWindow.h"
#include "platform/gui/InputState.h"
#include "platform/gui/controls/ComboBox.h"
#include "platform/gui/controls/ControlWindow.h"
#include "platform/gui/controls/EditBox.h"
#include "platform/gui/controls/PushButton.h"
#include "platform/gui/controls/TrackBar.h"
#include "platform/gui/x11/X11Window.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFont.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace control_layer_test {

using namespace platform::controls;
using platform::RECT;

std::shared_ptr<platform::Font> TestFont() {
  static TempFolder folder;
  static const bool installed = (InstallTestFont(folder.Path()), true);
  (void)installed;
  return platform::Font::Create({kTestFontFamily, kTestGlyphHeight});
}

struct ControlLayerTest : ::testing::Test {
  void TearDown() override {
    platform::SetFocusWindow(nullptr);
    platform::SetModifierSource(nullptr);
  }
  static void Type(platform::WindowHandler& h, std::u16string_view text) {
    for (char16_t c : text) h.WmChar(c, 1, 0);
  }
  platform::WindowHandler parentHandler;
  platform::HeadlessWindow parent{nullptr, {0, 0, 400, 300}, parentHandler};
};

TEST_F(ControlLayerTest, EditBoxTypesSelectsScrollsAndStopsAtItsLimit) {
  ControlWindow<EditBox> box(&parent, {0, 0, 62, 14});  // 60 inside the border: 10 characters
  EditBox& edit = box.Control();
  edit.SetFont(TestFont());
  int changes = 0;
  edit.onChange = [&] { ++changes; };
  platform::WindowHandler& h = box;
  h.WmLButtonDown(1, 2, 2);
  EXPECT_EQ(platform::FocusWindow(), &box.Wnd());
  Type(h, u"hello world, a long line");
  EXPECT_EQ(edit.Text(), u"hello world, a long line");
  EXPECT_EQ(changes, 24);
  // The caret at the end stays in view: the text scrolled left.
  EXPECT_GT(edit.ScrollX(), 0);
  EXPECT_LT(edit.CaretPoint().x, 61);
  EXPECT_GE(edit.CaretPoint().x, 1);

  // Shift+Left twice selects two characters; typing replaces them; Ctrl+A then Backspace empties.
  platform::SetModifierSource([] { return platform::kModShift; });
  h.WmKeyDown(platform::vk::kLeft, 1, 0);
  h.WmKeyDown(platform::vk::kLeft, 1, 0);
  platform::SetModifierSource([] { return 0u; });
  EXPECT_EQ(edit.Selection(), (std::pair<std::int32_t, std::int32_t>{22, 24}));
  Type(h, u"X");
  EXPECT_EQ(edit.Text(), u"hello world, a long liX");
  h.WmKeyDown(platform::vk::kHome, 1, 0);
  EXPECT_EQ(edit.ScrollX(), 0);
  Type(h, u"\x01\b");
  EXPECT_EQ(edit.Text(), u"");
  // Enter and Tab are not typed into a single line.
  Type(h, u"a\r\tb");
  EXPECT_EQ(edit.Text(), u"ab");

  // Typing stops at the limit; a text set from outside is kept whole.
  edit.SetText(std::u16string(kEditTextLimit, u'x'));
  edit.SetSel(kEditTextLimit, kEditTextLimit);
  Type(h, u"y");
  EXPECT_EQ(edit.Text().size(), static_cast<std::size_t>(kEditTextLimit));
  edit.SetText(std::u16string(kEditTextLimit + 10, u'z'));
  EXPECT_EQ(edit.Text().size(), static_cast<std::size_t>(kEditTextLimit + 10));
}

// The caret and a click find their places by the widths of the characters before them, measured
// once for a text and font: a text changed in any way, or another font, is measured again.
TEST_F(ControlLayerTest, TheCaretAndClicksFollowEveryChangeOfTheTextAndTheFont) {
  const auto small = platform::Font::Create({"DejaVu Sans", 12});
  const auto large = platform::Font::Create({"DejaVu Sans", 24});
  ASSERT_TRUE(small && large);
  if (small->TextExtent(u"W").x == small->TextExtent(u"i").x)
    GTEST_SKIP() << "no proportional font";
  ControlWindow<EditBox> box(&parent, {0, 0, 402, 40});  // wide enough never to scroll
  EditBox& edit = box.Control();
  edit.SetFont(small);
  platform::WindowHandler& h = box;
  h.WmLButtonDown(1, 2, 2);
  // Where the caret stands after `before`: inside the border, by the font's own measure.
  const auto after = [&](const std::shared_ptr<platform::Font>& font, std::u16string_view before) {
    return 1 + font->TextExtent(before).x;
  };
  edit.SetText(u"iiii");
  edit.SetSel(4, 4);
  EXPECT_EQ(edit.CaretPoint().x, after(small, u"iiii"));
  // Typed over a selection of the same length.
  edit.SetSel(0, 1);
  Type(h, u"W");
  EXPECT_EQ(edit.CaretPoint().x, after(small, u"W"));
  h.WmKeyDown(platform::vk::kEnd, 1, 0);
  EXPECT_EQ(edit.CaretPoint().x, after(small, u"Wiii"));
  EXPECT_EQ(edit.IndexAt(after(small, u"W") + 1, 2), 1);
  // Undone.
  Type(h, u"\x1a");
  ASSERT_EQ(edit.Text(), u"iiii");
  h.WmKeyDown(platform::vk::kEnd, 1, 0);
  EXPECT_EQ(edit.CaretPoint().x, after(small, u"iiii"));
  // Another font, then another text.
  edit.SetFont(large);
  EXPECT_EQ(edit.CaretPoint().x, after(large, u"iiii"));
  edit.SetText(u"WWiW");
  EXPECT_EQ(edit.IndexAt(after(large, u"WWi") + 1, 2), 3);
}

TEST_F(ControlLayerTest, MultiLineReadOnlyAlignmentAndMargins) {
  ControlWindow<EditBox> box(&parent, {0, 0, 62, 24});
  EditBox& edit = box.Control();
  edit.SetFont(TestFont());
  edit.SetMultiLine(true, true);
  platform::WindowHandler& h = box;
  h.WmLButtonDown(1, 2, 2);
  Type(h, u"ab\rcd\re");
  EXPECT_EQ(edit.Text(), u"ab\ncd\ne");
  // Two rows of 10 pixels fit: the third line scrolled the first out of view.
  EXPECT_EQ(edit.FirstLine(), 1);
  h.WmKeyDown(platform::vk::kUp, 1, 0);
  h.WmKeyDown(platform::vk::kUp, 1, 0);
  EXPECT_EQ(edit.Caret(), 1);
  EXPECT_EQ(edit.FirstLine(), 0);

  edit.SetReadOnly(true);
  Type(h, u"zz\b");
  h.WmKeyDown(platform::vk::kDelete, 1, 0);
  EXPECT_EQ(edit.Text(), u"ab\ncd\ne");

  // Centred text in a single line: "ab" (12 wide) in 60 - 2 margins.
  ControlWindow<EditBox> centred(&parent, {0, 40, 62, 54});
  centred.Control().SetFont(TestFont());
  centred.Control().SetMargins(1, 1);
  centred.Control().SetAlign(TextAlign::centre);
  centred.Control().SetText(u"ab");
  EXPECT_EQ(centred.Control().CaretPoint().x, 1 + 1 + (58 - 12) / 2);
}

// A paste puts in what typing could: no control character (a tab a blank), line breaks as Enter
// types them in a multi-line box and the first line alone in a single line, within the limit;
// the middle button's primary selection alike.
TEST_F(ControlLayerTest, APasteTakesOnlyWhatTypingCouldPutIn) {
  using namespace std::string_literals;
  struct Case {
    std::u16string pasted;
    bool multiLine;
    std::u16string kept;
  };
  const Case cases[] = {
      {u"ab\0cd"s, false, u"abcd"},
      {u"a\tb\x1B[1m\a\x7F!"s, false, u"a b[1m!"},
      {u"one\r\ntwo"s, false, u"one"},
      {u"\x01\u05D0\U0001F600\xD800z"s, false, u"\u05D0\U0001F600z"},
      {u"one\r\ntwo\rthree\n\tfour\0"s, true, u"one\ntwo\nthree\n four"},
  };
  for (const Case& c : cases) {
    ControlWindow<EditBox> box(&parent, {0, 0, 62, 24});
    EditBox& edit = box.Control();
    edit.SetMultiLine(c.multiLine, true);
    platform::WindowHandler& h = box;
    h.WmLButtonDown(1, 2, 2);
    platform::PutClipboardText(&box.Wnd(), platform::ClipboardKind::clipboard, c.pasted);
    Type(h, u"\x16");  // Ctrl+V
    EXPECT_EQ(edit.Text(), c.kept);
    // The middle button pastes the primary selection the same way, where it is pressed.
    platform::PutClipboardText(&box.Wnd(), platform::ClipboardKind::primary, c.pasted);
    h.WmMButtonDown(0, 2, 2);
    EXPECT_EQ(edit.Text(), c.kept + c.kept);
  }
  // A paste past the limit keeps what fits, without half an emoji.
  ControlWindow<EditBox> box(&parent, {0, 0, 62, 14});
  platform::WindowHandler& h = box;
  h.WmLButtonDown(1, 2, 2);
  box.Control().SetText(std::u16string(kEditTextLimit - 6, u'x'));
  box.Control().SetSel(0, 0);
  platform::PutClipboardText(&box.Wnd(), platform::ClipboardKind::clipboard,
                             u"\0a\tb\U0001F600\U0001F600"s);
  Type(h, u"\x16");
  EXPECT_EQ(box.Control().Text().substr(0, 6), u"a b\U0001F600x");
  EXPECT_EQ(box.Control().Text().size(), static_cast<std::size_t>(kEditTextLimit - 1));
}

TEST_F(ControlLayerTest, ComboBoxOpensItsListBelowAndNotifiesOnlyTheUsersChoice) {
  ControlWindow<ComboBox> box(&parent, {10, 10, 110, 30});
  ComboBox& combo = box.Control();
  combo.SetFont(TestFont());
  combo.SetListParent(&parent);
  combo.SetDropHeight(20 + 100);
  int notices = 0;
  combo.onSelChange = [&] { ++notices; };
  for (int i = 0; i < 30; ++i) combo.SetItemData(combo.AddString(u"item"), 100 + i);
  combo.SetCurSel(3);
  EXPECT_EQ(notices, 0);
  EXPECT_EQ(combo.GetItemData(3), 103);
  platform::WindowHandler& h = box;
  h.WmLButtonDown(1, 5, 5);
  ASSERT_TRUE(combo.DroppedDown());
  auto* list = static_cast<platform::HeadlessWindow*>(combo.ListWindow());
  // Under the field, as wide, in the parent, in front of its siblings.
  EXPECT_EQ(list->RectInParent().top, 30);
  EXPECT_EQ(list->RectInParent().left, 10);
  EXPECT_EQ(list->RectInParent().right, 110);
  EXPECT_LE(list->RectInParent().bottom, 10 + 120 + 2);
  EXPECT_EQ(parent.Children().front(), list);
  // The wheel scrolls the rows; a press on a row chooses it.
  list->Handler().WmMouseWheel(platform::ScrollBar::vertical, -platform::kWheelNotch);
  EXPECT_EQ(combo.TopIndex(), 3);
  list->Handler().WmLButtonDown(1, 5, combo.RowHeight() + 2);
  EXPECT_EQ(combo.GetCurSel(), 4);
  EXPECT_EQ(notices, 1);
  EXPECT_FALSE(combo.DroppedDown());
  EXPECT_EQ(parent.Children().size(), 1u);
  // Arrows move the selection and notify; at the ends nothing changes.
  h.WmKeyDown(platform::vk::kUp, 1, 0);
  EXPECT_EQ(combo.GetCurSel(), 3);
  EXPECT_EQ(notices, 2);
  combo.SetCurSel(29);
  h.WmKeyDown(platform::vk::kDown, 1, 0);
  EXPECT_EQ(notices, 2);
  // Escape and a lost focus close the list.
  h.WmKeyDown(platform::vk::kF4, 1, 0);
  EXPECT_TRUE(combo.DroppedDown());
  platform::SetFocusWindow(&parent);
  EXPECT_FALSE(combo.DroppedDown());
}

TEST_F(ControlLayerTest, PushButtonClicksOnReleaseOverItAndFromTheSpaceBar) {
  ControlWindow<PushButton> box(&parent, {0, 0, 40, 20});
  int clicks = 0;
  box.Control().onClicked = [&] { ++clicks; };
  platform::WindowHandler& h = box;
  struct Case {
    const char* what;
    std::int32_t releaseX;
    int clicks;
  };
  for (const Case c : {Case{"inside", 5, 1}, Case{"outside", 80, 0}}) {
    SCOPED_TRACE(c.what);
    clicks = 0;
    h.WmLButtonDown(1, 5, 5);
    EXPECT_TRUE(box.Control().Pushed());
    h.WmMouseMove(1, c.releaseX, 5);
    h.WmLButtonUp(0, c.releaseX, 5);
    EXPECT_FALSE(box.Control().Pushed());
    EXPECT_EQ(clicks, c.clicks);
  }
  clicks = 0;
  h.WmKeyDown(platform::vk::kSpace, 1, 0);
  h.WmKeyDown(platform::vk::kSpace, 1, 0);  // auto-repeat
  EXPECT_TRUE(box.Control().Pushed());
  h.WmKeyUp(platform::vk::kSpace, 1, 0);
  EXPECT_EQ(clicks, 1);
  // Focus lost while held: out without a click.
  h.WmKeyDown(platform::vk::kSpace, 1, 0);
  platform::SetFocusWindow(&parent);
  h.WmKeyUp(platform::vk::kSpace, 1, 0);
  EXPECT_FALSE(box.Control().Pushed());
  EXPECT_EQ(clicks, 1);
}

TEST_F(ControlLayerTest, TrackBarReportsDragsPagesAndKeysButNotSetPos) {
  ControlWindow<TrackBar> box(&parent, {0, 0, 30, 112});
  TrackBar& bar = box.Control();
  std::vector<std::pair<platform::ScrollCode, std::int32_t>> notes;
  bar.onScroll = [&](platform::ScrollCode code, std::int32_t pos) { notes.push_back({code, pos}); };
  bar.SetRange(0, 100);
  bar.SetPos(40);
  bar.SetPos(400);
  EXPECT_EQ(bar.GetPos(), 100);
  EXPECT_TRUE(notes.empty());
  bar.SetPos(40);
  platform::WindowHandler& h = box;
  const RECT thumb = bar.ThumbRect();
  h.WmLButtonDown(1, thumb.left + 2, bar.YOf(40));
  h.WmMouseMove(1, thumb.left + 2, bar.YOf(60));
  h.WmLButtonUp(0, thumb.left + 2, bar.YOf(60));
  using platform::ScrollCode;
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0], (std::pair{ScrollCode::thumbTrack, 60}));
  EXPECT_EQ(notes[1], (std::pair{ScrollCode::thumbPosition, 60}));
  EXPECT_EQ(notes[2].first, ScrollCode::endScroll);
  notes.clear();
  h.WmLButtonDown(1, thumb.left + 2, bar.YOf(5));  // above the thumb: a page up
  h.WmLButtonUp(0, thumb.left + 2, bar.YOf(5));
  EXPECT_EQ(bar.GetPos(), 40);
  h.WmKeyDown(platform::vk::kDown, 1, 0);
  h.WmKeyUp(platform::vk::kDown, 1, 0);
  h.WmKeyDown(platform::vk::kEnd, 1, 0);
  EXPECT_EQ(bar.GetPos(), 100);
  EXPECT_EQ(notes.size(), 5u);
  EXPECT_EQ(notes[0].first, ScrollCode::pageUp);
  EXPECT_EQ(notes[2], (std::pair{ScrollCode::lineDown, 41}));
  EXPECT_EQ(notes[3].first, ScrollCode::endScroll);
}

TEST(ControlLayerMessageScope, ADeferredActionRunsWhenTheOutermostMessageReturnsOrNever) {
  std::vector<std::string> log;
  auto owned = std::make_unique<DeferredAction>();
  {
    MessageScope outer;
    {
      MessageScope inner;
      DeferredAction action;
      action.Post([&] { log.push_back("cancelled one ran"); });
    }  // its owner died first
    owned->Post([&] {
      log.push_back("ran");
      owned.reset();  // the action may end its own owner
    });
    owned->Post([&] { log.push_back("second post ran"); });
    log.push_back("message done");
  }
  EXPECT_EQ(log, (std::vector<std::string>{"message done", "ran"}));
  DeferredAction outside;
  outside.Post([&] { log.push_back("at once"); });
  EXPECT_EQ(log.back(), "at once");
}

TEST(ControlLayerX11, AnEditBoxInARealWindowTakesTypedKeys) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  X11TestHost host(200, 100);
  std::unique_ptr<platform::HostWindow> hostWindow =
      platform::OpenHostWindow(reinterpret_cast<std::uintptr_t>(host.WindowHandle()), why);
  ASSERT_TRUE(hostWindow) << why;
  {
    ControlWindow<EditBox> box(hostWindow.get(), {10, 10, 110, 26});
    box.Control().SetFont(TestFont());
    const unsigned long id = static_cast<platform::X11Window&>(box.Wnd()).Id();
    auto pumpUntil = [&](auto done) {
      for (int i = 0; i < 100 && !done(); ++i) {
        hostWindow->PumpEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    };
    // The server knows the window once our connection has been pumped (it syncs).
    hostWindow->PumpEvents();
    pumpUntil([&] { return host.Children().size() == 1; });
    host.SendButton(id, true, 1, 5, 5);
    host.SendButton(id, false, 1, 5, 5);
    host.SendKey(id, true, XK_4);
    host.SendKey(id, true, XK_2);
    host.SendKey(id, true, XK_BackSpace);
    host.SendKey(id, true, XK_7);
    pumpUntil([&] { return box.Control().Text() == u"47"; });
    EXPECT_EQ(box.Control().Text(), u"47");
    EXPECT_TRUE(box.Control().HasFocus());
    // The text reached the screen: dark pixels inside the box.
    hostWindow->PumpEvents();
    const platform::Surface screen = host.Grab(200, 100);
    int dark = 0;
    for (int y = 11; y < 25; ++y)
      for (int x = 11; x < 40; ++x) dark += (screen.Pixel(x, y) & 0xFF) < 0x80;
    EXPECT_GT(dark, 10);
  }
  hostWindow->PumpEvents();
}

}  // namespace control_layer_test
}  // namespace
}  // namespace quillon::test
