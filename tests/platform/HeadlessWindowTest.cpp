/*
 * Drives windows that have no screen and checks the state they keep: geometry, z-order, invalid
 * areas, scrolling, focus, capture, timers, scroll bars, menus and message boxes. Painting is not
 * immediate: Invalidate only grows an area, and Pump then sends one WmPaint for it to the window's
 * handler. Focus, capture and the message box window are shared by the whole process, so the tests
 * have to leave no pointer of their own behind there.
 */
#include "platform/gui/HeadlessWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/HeadlessMessageBox.h"
#include "tests/support/MessageBoxRecorder.h"

namespace quillon::platform {
namespace {

// Notes what a window sends it and fills the whole clip box with one colour, so the pixels show
// exactly which area was painted. It is declared before the windows that refer to it and so
// outlives them.
struct Recorder : WindowHandler {
  void WmPaint(DC& dc) override {
    clips.push_back(dc.ClipBox());
    dc.FillRect(dc.ClipBox(), colour);
  }
  void WmTimer(std::uint32_t id) override { timers.push_back(id); }
  void WmKillFocus() override { ++killed; }
  std::vector<RECT> clips;
  std::vector<std::uint32_t> timers;
  std::uint32_t colour = 0x00FF00;
  int killed = 0;
};

TEST(HeadlessWindow, ChildrenSitInTheParentAndChangeZOrder) {
  Recorder h;
  HeadlessWindow top(nullptr, {100, 50, 400, 250}, h);
  HeadlessWindow a(&top, {10, 20, 60, 70}, h), b(&top, {0, 0, 5, 5}, h);
  EXPECT_EQ(a.ScreenOrigin(), (POINT{110, 70}));
  EXPECT_EQ(a.ClientRect(), (RECT{0, 0, 50, 50}));
  EXPECT_EQ(top.Children(), (std::vector<HeadlessWindow*>{&b, &a}));  // newest on top
  b.Lower();
  EXPECT_EQ(top.Children(), (std::vector<HeadlessWindow*>{&a, &b}));
  b.Raise();
  EXPECT_EQ(top.Children().front(), &b);
  a.MoveBy(5, -5);
  EXPECT_EQ(a.RectInParent(), (RECT{15, 15, 65, 65}));
}

TEST(HeadlessWindow, InvalidAreasAccumulateAndOnePaintCoversTheirBoundingRect) {
  Recorder h;
  HeadlessWindow w(nullptr, {0, 0, 100, 100}, h);
  w.Pump();
  ASSERT_EQ(h.clips.size(), 1u);  // a new window paints itself once
  w.Pixels().Fill(0);
  w.Invalidate({10, 10, 20, 20}, false);
  w.Invalidate({50, 5, 60, 15}, false);
  w.Invalidate({90, 90, 200, 200}, false);  // clipped to the client area
  // The smallest left and top are 10 and 5, and the third rectangle's 200 is cut to 100.
  EXPECT_EQ(w.InvalidArea(), (RECT{10, 5, 100, 100}));
  w.Pump();
  EXPECT_EQ(h.clips.back(), (RECT{10, 5, 100, 100}));
  EXPECT_EQ(w.Pixels().Pixel(9, 50), 0u);
  // This pixel lies in none of the three rectangles, only in the box around them.
  EXPECT_EQ(w.Pixels().Pixel(10, 5), 0x00FF00u);
  w.Pump();
  EXPECT_EQ(h.clips.size(), 2u);  // nothing invalid, no paint
}

TEST(HeadlessWindow, ScrollingMovesPixelsAndInvalidatesTheUncoveredStrip) {
  Recorder h;
  HeadlessWindow w(nullptr, {0, 0, 10, 10}, h);
  w.Pump();
  w.Pixels().Fill(0);
  w.Pixels().Row(5)[5] = 7;
  w.ScrollContents(-2, 3);
  // The pixel at (5, 5) moves by (-2, 3) to (3, 8).
  EXPECT_EQ(w.Pixels().Pixel(3, 8), 7u);
  EXPECT_EQ(w.InvalidArea(), (RECT{0, 0, 10, 10}));  // right column and top row together
  HeadlessWindow v(nullptr, {0, 0, 10, 10}, h);
  v.Pump();
  v.ScrollContents(0, -4);
  EXPECT_EQ(v.InvalidArea(), (RECT{0, 6, 10, 10}));
}

TEST(HeadlessWindow, FocusCaptureTimersBarsAndMenusKeepTheirState) {
  Recorder h1, h2;
  auto one = std::make_unique<HeadlessWindow>(nullptr, RECT{0, 0, 10, 10}, h1);
  HeadlessWindow two(nullptr, {0, 0, 10, 10}, h2);
  SetFocusWindow(one.get());
  SetFocusWindow(&two);
  EXPECT_EQ(h1.killed, 1);
  SetFocusWindow(one.get());
  SetCaptureWindow(one.get());
  one.reset();  // a destroyed window holds neither
  EXPECT_EQ(FocusWindow(), nullptr);
  EXPECT_EQ(CaptureWindow(), nullptr);

  two.SetTimer(3, 50);
  EXPECT_TRUE(two.FireTimer(3));
  two.KillTimer(3);
  EXPECT_FALSE(two.FireTimer(3));
  // The timer was fired twice, but the second call came after KillTimer and did not reach the
  // handler.
  EXPECT_EQ(h2.timers, (std::vector<std::uint32_t>{3}));

  two.SetScrollBar(ScrollBar::vertical, {true, 0, 999, 300, 700});
  // 999 - 300 + 1 = 700 is the last start at which 300 units still fit into 0 to 999.
  EXPECT_EQ(two.GetScrollBar(ScrollBar::vertical).Limit(), 700);
  EXPECT_FALSE(two.GetScrollBar(ScrollBar::horizontal).shown);

  auto menu = std::make_shared<Menu>();
  menu->items.push_back({u"About...", 34923});
  two.TrackPopup(menu, {40, 50});
  ASSERT_NE(two.ShownMenu(), nullptr);
  EXPECT_EQ(two.ShownMenu()->items[0].id, 34923);
  EXPECT_EQ(two.MenuPoint(), (POINT{40, 50}));
}

TEST(HeadlessWindow, MessageBoxesReachTheHeadlessScreenAndAnswerTheirDefault) {
  auto screen = std::make_shared<HeadlessMessageBoxWindow>();
  SetMessageBoxWindow(screen);
  EXPECT_EQ(test::AnswerNow(u"Replace the file?", MB_YESNO | MB_DEFBUTTON2), IDNO);
  // The shared window is put back before the first ASSERT, which could leave the test early; the
  // local pointer keeps the screen alive for the checks.
  SetMessageBoxWindow(nullptr);
  ASSERT_EQ(screen->Shown().size(), 1u);
  EXPECT_EQ(screen->Shown()[0].text, u"Replace the file?");
}

}  // namespace
}  // namespace quillon::platform
