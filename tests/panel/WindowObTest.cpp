/*
 * Drives window objects through a headless window and checks painting, invalid areas, mouse
 * capture, focus, tooltips and child windows. Most tests build a TestWindow, add Box children
 * placed relative to their parent, then feed it messages or invalid areas and compare the Events()
 * log, the pixels or the reported rectangles. Painting runs inside Pump(), so tests that measure
 * an invalid area pump once beforehand to use up the one left by setting up. The event log, the
 * tick source and the last press time outlive a single test, so the fixture resets them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "panel/visual/NonVisualOb.h"
#include "panel/visual/PanelState.h"
#include "panel/window/PaintTile.h"
#include "platform/gfx/PngDump.h"
#include "platform/gfx/Rects.h"
#include "platform/gui/InputState.h"
#include "platform/gui/VirtualKeys.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {

using platform::RECT;
using ::testing::ElementsAre;

struct WindowObTest : ::testing::Test {
  void SetUp() override {
    Events().clear();
    // A constant clock, with the last press put at 0, keeps the time since the previous press
    // independent of real time and of earlier tests.
    platform::SetTickSource([] { return 0x7000000u; });
    Panel().lastPressMs = 0;
  }
  void TearDown() override { platform::SetTickSource(nullptr); }
};

TEST_F(WindowObTest, InvalidAreaIsPaintedTileByTileFromMultiplesOf4) {
  TestWindow window({0, 0, 512, 64});
  window.Add(new Box("all", {0, 0, 512, 64}))->logPaint = true;
  window.Headless().Pump();
  // The first pump has painted the whole window; its entries would otherwise precede the three
  // expected below.
  Events().clear();
  window.Wnd()->Invalidate({130, 0, 430, 10}, false);
  window.Headless().Pump();
  // 130 rounded down to a multiple of 4 is 128, and the following tiles start 128 pixels further
  // on, at 256 and 384. Each org is the negated start of its tile, and each clip is the tile cut
  // to the invalid area, so the first begins at 130 and the last ends at 430.
  EXPECT_THAT(Events(), ElementsAre("all org(-128,0) clip(130,0,256,10)",
                                    "all org(-256,0) clip(256,0,384,10)",
                                    "all org(-384,0) clip(384,0,430,10)"));
}

TEST_F(WindowObTest, OverlappingObjectsPaintThroughTheTileOnlyInsideTheInvalidArea) {
  constexpr std::uint32_t kBack = 0x2060C0, kFront = 0xE0A020, kInner = 0x40E040,
                          kUntouched = 0x808080;
  TestWindow window({0, 0, 300, 200}, /*background=*/true);
  Box* back = window.Add(new Box("back", {20, 10, 200, 150}, 100, kBack));
  Box* front = window.Add(new Box("front", {120, 60, 280, 190}, 100, kFront));
  front->BringToFront();
  front->Add(new Box("inner", {4, 100, 40, 127}, 100, kInner));  // crosses y = 128 in the window
  window.Headless().Pump();
  // Overwrites what the first paint drew with a colour no object uses, so a pixel painted outside
  // the dirty rectangle shows up as a mismatch.
  window.Headless().Pixels().Fill(kUntouched);
  const RECT dirty{100, 20, 290, 170};
  window.Wnd()->Invalidate(dirty, false);
  window.Headless().Pump();

  // Expected from the rectangles alone: front (and its inner box) over back over black.
  auto expected = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
    if (!platform::PtInRect(dirty, {x, y})) return kUntouched;
    // Tested from the topmost object down, since the first match decides. The inner box is front's
    // origin (120, 60) plus its own rectangle: 120 + 4 = 124 and 60 + 100 = 160.
    if (platform::PtInRect({124, 160, 160, 187}, {x, y})) return kInner;
    if (platform::PtInRect({120, 60, 280, 190}, {x, y})) return kFront;
    if (platform::PtInRect({20, 10, 200, 150}, {x, y})) return kBack;
    return 0;
  };
  // Counts every mismatch, but only the first four are reported one by one, so a badly wrong
  // picture does not flood the log.
  int wrong = 0;
  const platform::Surface& px = window.Headless().Pixels();
  for (std::int32_t y = 0; y < 200; ++y)
    for (std::int32_t x = 0; x < 300; ++x)
      if (px.Pixel(x, y) != expected(x, y) && ++wrong < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << " " << std::hex << px.Pixel(x, y);
  EXPECT_EQ(wrong, 0);
  // An empty string means the file was written. The checks before this do not abort the test, so
  // the picture is there to look at even when pixels differ.
  EXPECT_EQ(platform::WritePng(px, QUILLON_PANEL_PNG_DIR "/panel_tiled_paint.png"), "");
  (void)back;
}

TEST_F(WindowObTest, InvalidationClimbsThroughNestedOffsetsToTheWindow) {
  TestWindow window({0, 0, 200, 200});
  window.scroll = {3, 4};
  Box* outer = window.Add(new Box("outer", {10, 20, 110, 120}));
  Box* inner = outer->Add(new Box("inner", {5, 7, 25, 17}));
  window.Headless().Pump();
  inner->Invalidate(false);
  EXPECT_EQ(window.Headless().InvalidArea(), (RECT{12, 23, 32, 33}));  // +15,+27 then -3,-4
  // Uses up the invalid area, so that the next one holds only what SetRect adds.
  window.Headless().Pump();
  // In window coordinates the old rectangle spans x 12 to 32 and the new one 13 to 33, so both
  // must be repainted: 12 to 33.
  inner->SetRect({6, 7, 26, 17});  // the union of old and new
  EXPECT_EQ(window.Headless().InvalidArea(), (RECT{12, 23, 33, 33}));
}

TEST_F(WindowObTest, CaptureRoutesMovesWithTheScrollOffsetAndSurvivesItsOwnerDying) {
  TestWindow window({0, 0, 200, 200});
  window.scroll = {0, 50};
  Box* knob = window.Add(new Box("knob", {10, 60, 40, 90}));
  knob->captureOnPress = true;
  window.WmLButtonDown(0, 15, 15);  // content (15, 65) -> knob (5, 5)
  EXPECT_EQ(CVisualOb::CaptureOwner(), knob);
  window.WmMouseMove(0, 150, 150);  // outside the knob, still its: (140, 140)
  EXPECT_THAT(Events(), ElementsAre("down knob 5,5", "move knob 140,140"));

  EXPECT_EQ(platform::CaptureWindow(), window.Wnd());
  // Deleting the owner has to clear both the object's capture and the window's capture. From here
  // on knob dangles and must not be used.
  window.DeleteChild(knob);  // dies holding the capture
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
  EXPECT_EQ(platform::CaptureWindow(), nullptr);
  // With the owner gone, a move, a release and a cancel must all pass without reaching it; the log
  // stays at the two entries made before.
  window.WmMouseMove(0, 20, 20);
  window.WmLButtonUp(0, 20, 20);
  window.CancelCapture();
  EXPECT_EQ(Events().size(), 2u);
}

TEST_F(WindowObTest, KeysGoToTheFocusOwnerElseTheWindow) {
  TestWindow window({0, 0, 100, 100});
  Box* edit = window.Add(new Box("edit", {0, 0, 50, 50}));
  // Set before the press, because it lets the click at (5, 5) give edit the focus.
  edit->SetFlags(vflag::kFocusable, true);
  window.WmLButtonDown(0, 5, 5);
  EXPECT_EQ(Panel().focusOwner, edit);
  window.WmKeyDown(65, 1, 0);
  EXPECT_THAT(Events(), ::testing::Contains("key edit 65"));
  Box* next = window.Add(new Box("next", {50, 50, 60, 60}));
  // The indexes give Tab its order, from 0 to 1. Nothing here sets kFocusable on next, yet Tab
  // still reaches it.
  edit->SetTabIndex(0);
  next->SetTabIndex(1);
  window.WmChar(platform::vk::kTab, 1, 0);  // the character reaches the focus owner, which tabs on
  EXPECT_EQ(Panel().focusOwner, next);
}

TEST_F(WindowObTest, TileLivesWhileAnyWindowObjectLives) {
  // Holds only if no window object from an earlier test is still alive, so a leaked one would fail
  // here.
  EXPECT_EQ(PaintTile::Get(), nullptr);
  auto first = std::make_unique<TestWindow>(RECT{0, 0, 10, 10});
  auto second = std::make_unique<TestWindow>(RECT{0, 0, 10, 10});
  ASSERT_NE(PaintTile::Get(), nullptr);
  EXPECT_EQ(PaintTile::Get()->Order(), platform::RowOrder::bottomUp);
  // The tile is shared: destroying one window leaves it in place for the other, and only the last
  // one takes it away.
  first.reset();
  EXPECT_NE(PaintTile::Get(), nullptr);
  second.reset();
  EXPECT_EQ(PaintTile::Get(), nullptr);
}

TEST_F(WindowObTest, TooltipOnlyForObjectsWithTheTooltipFlag) {
  TestWindow window({40, 30, 240, 230});
  Box* group = window.Add(new Box("group", {10, 10, 110, 110}));
  group->hint = u"group hint";
  Box* plain = group->Add(new Box("plain", {0, 0, 20, 20}));
  Box* knob = group->Add(new Box("knob", {50, 50, 70, 70}));
  // knob has no hint of its own; the second flag makes it show group's.
  knob->SetFlags(vflag::kTooltip | vflag::kHintFromParent, true);

  platform::ToolInfo tool;
  ASSERT_TRUE(window.WmToolHitTest(65, 65, tool));
  EXPECT_EQ(tool.code, knob);
  // The rectangle is in the window's client area: group's 10 plus knob's 50 to 70 gives 60 to 80.
  EXPECT_EQ(tool.rect, (RECT{60, 60, 80, 80}));
  EXPECT_EQ(tool.flags, 0x80008000u);
  EXPECT_EQ(tool.id, -2);
  std::u16string text;
  // Unlike the hit test, this takes a screen point, hence the window's origin (40, 30) added to
  // the client point.
  EXPECT_TRUE(window.WmToolNeedText({40 + 65, 30 + 65}, text));
  EXPECT_EQ(text, u"group hint");
  EXPECT_EQ(window.Headless().TooltipMaxWidth(), 128);

  EXPECT_FALSE(window.WmToolHitTest(15, 15, tool));  // plain: the parent's hint is not enough
  // Inside the window the call succeeds even with no tip to show, and it replaces the earlier text
  // with an empty one.
  EXPECT_TRUE(window.WmToolNeedText({40 + 15, 30 + 15}, text));
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(window.WmToolNeedText({10, 10}, text));  // outside the window
  (void)plain;
}

// A window object on the panel with no children of its own (a native control's place).
struct ChildWindow : CWndOb {};

TEST_F(WindowObTest, ChildWindowsFollowTheirWindowlessAncestorsAndDieWhenHidden) {
  TestWindow window({100, 50, 400, 350});
  Box* group = window.Add(new Box("group", {10, 20, 110, 120}));
  auto* edit = new ChildWindow;
  group->AddOwnedChild(edit);
  edit->SetRect({5, 5, 25, 15});
  edit->Show();
  // The object must already be in the tree: group has no window, so the new window's parent is the
  // root's window.
  edit->CreateWnd();
  // Refers to the window edit owns now, so it must not be used after Hide() below destroys that
  // window.
  auto& headless = static_cast<platform::HeadlessWindow&>(*edit->Wnd());
  EXPECT_EQ(headless.Parent(), &window.Headless());
  // Offsets add up through group: 10 + 5 = 15 and 20 + 5 = 25. On screen the root's (100, 50) is
  // added too, so point (1, 1) becomes (116, 76).
  EXPECT_EQ(headless.RectInParent(), (RECT{15, 25, 35, 35}));
  EXPECT_EQ(edit->MapToScreen(1, 1), (platform::POINT{116, 76}));

  group->MoveBy(3, 4);  // windowless parent moves: the window goes with it
  EXPECT_EQ(headless.RectInParent(), (RECT{18, 29, 38, 39}));
  // group now starts at (13, 24), which becomes the window's corner in the parent.
  edit->SetRect({0, 0, 40, 10});  // converted into the parent window's client area
  EXPECT_EQ(static_cast<platform::HeadlessWindow&>(*edit->Wnd()).RectInParent(),
            (RECT{13, 24, 53, 34}));

  edit->SetFlags(vflag::kTooltip, true);
  platform::ToolInfo tool;
  ASSERT_TRUE(window.WmToolHitTest(20, 30, tool));
  EXPECT_EQ(tool.window, edit->Wnd());
  // Relative to the child's own window, as tool.window names that one and not the root's.
  EXPECT_EQ(tool.rect, (RECT{0, 0, 40, 10}));

  // Hiding destroys only the native window; the object stays with group and can still be asked for
  // its Wnd().
  edit->Hide();
  EXPECT_EQ(edit->Wnd(), nullptr);
  EXPECT_EQ(window.Headless().Children().size(), 0u);
}

TEST_F(WindowObTest, NonVisualObjectsAreNeverHitOrPainted) {
  TestWindow window({0, 0, 100, 100});
  // Covers the whole window and is shown, so only its being non-visual can keep it from being hit.
  auto* pins = new NonVisualOb;
  window.AddOwnedChild(pins);
  pins->SetRect({0, 0, 100, 100});
  pins->Show();
  EXPECT_EQ(window.FindObjectAt(10, 10), &window);
  window.Wnd()->InvalidateAll(false);
  window.Headless().Pump();  // paints nothing, reaches nothing
  EXPECT_TRUE(Events().empty());
}

}  // namespace
}  // namespace quillon::test
