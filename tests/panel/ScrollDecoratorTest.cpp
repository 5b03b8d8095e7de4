/*
 * Drives a ScrollDecorator by calling its window-message handlers directly, then checks scroll
 * bars, scroll position, painted pixels and recorded events. Scrolled builds the scene: a window
 * owns the decorator, the decorator owns a Content panel, and the panel holds child boxes. Bar
 * states and timers are read from the decorator's own headless window, while what reaches the
 * boxes is read from the shared Events() list. The fixture empties that list before a test starts,
 * and several tests empty it again midway so that their expectation covers just the last steps.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "panel/scroll/ScrollDecorator.h"
#include "panel/visual/PanelState.h"
#include "platform/gfx/PngDump.h"
#include "platform/gui/InputState.h"
#include "tests/panel/PanelFixtures.h"

namespace quillon::test {
namespace {
namespace scroll_test {

using platform::POINT;
using platform::RECT;
using platform::ScrollBar;
using platform::ScrollCode;
using ::testing::ElementsAre;

// A panel of a fixed natural size that takes presses, as the panel view does, and records the
// scroll positions it is told about.
struct Content : Box {
  // Opaque, as the panel view's background: the tile keeps what the last tile left.
  Content(std::int32_t w, std::int32_t h) : Box("content", {}, 100, kBackground), natural{w, h} {}
  static constexpr std::uint32_t kBackground = 0x202020;
  // Ignores the room offered, so the panel reports the same size however small the decorator is,
  // and the overflow in a test is known beforehand.
  VisualSize CalcSize(std::int32_t, std::int32_t) override {
    StoreCalcSize(natural);
    return natural;
  }
  // Without this the content would not take the press that lands on the band in the painting test.
  bool IsMouseTarget() override { return true; }
  // Reads the position from the parent, which is the decorator, and not from the notice's data.
  // The recorded text therefore also proves that the new position is already in place when the
  // notice arrives.
  void OnNotify(Notifier* source, std::int32_t code, std::int32_t data) override {
    if (code == visual_code::kScrollPositionChanged) {
      const POINT p = GetParent()->GetScrollOffset();
      Events().push_back("scrolled " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    Box::OnNotify(source, code, data);
  }
  VisualSize natural;
};

// A child box that takes presses itself. A plain Box does not, so a press on one goes to the
// content behind it.
struct Target : Box {
  using Box::Box;
  bool IsMouseTarget() override { return true; }
};

// A decorator of the given size in a window, around content of the given size filled by one
// child box, so that the extent and the natural size agree.
struct Scrolled {
  // Builds from the inside out: the panel gets its filling child, the decorator gets the panel,
  // the window gets the decorator. The decorator is measured and placed after that, so its content
  // is known by the time it gets a size.
  Scrolled(VisualSize content, VisualSize size, std::int32_t mode = 2)
      : window({0, 0, 1200, 1200}) {
    decorator = new ScrollDecorator;
    decorator->SetSizeMode(mode);
    panel = new Content(content.cx, content.cy);
    panel->Add(new Box("fill", {0, 0, content.cx, content.cy}));
    decorator->AddOwnedChild(panel);
    window.AddOwnedChild(decorator);
    decorator->CalcSize(size.cx, size.cy);
    // The offset of 20, 30 inside the window must not show up in any result: mouse points and
    // pixels in the tests are relative to the decorator's own window.
    decorator->SetRect({20, 30, 20 + size.cx, 30 + size.cy});
    decorator->Show();
  }
  // The decorator's window, not the outer one. Painting is pumped through the outer window, but
  // pixels, bars and timers are read here.
  platform::HeadlessWindow& Wnd() {
    return static_cast<platform::HeadlessWindow&>(*decorator->Wnd());
  }
  platform::ScrollBarState Bar(ScrollBar bar) { return Wnd().GetScrollBar(bar); }
  POINT Pos() { return decorator->GetScrollOffset(); }
  // Owns the decorator and, through it, the panel, so the two pointers below must not be deleted
  // and are valid just as long as this object.
  TestWindow window;
  ScrollDecorator* decorator;
  Content* panel;
};

struct ScrollDecoratorTest : ::testing::Test {
  void SetUp() override {
    Events().clear();
    // A second apart: no press makes a double click.
    platform::SetTickSource([this] { return now += 1000; });
    // The time of the last press is kept in state that outlives a test, so it is put back before
    // the next one.
    Panel().lastPressMs = 0;
  }
  // The tick source holds a pointer to this fixture object and must be gone before the object is.
  void TearDown() override { platform::SetTickSource(nullptr); }
  std::uint32_t now = 0x7000000u;
};

TEST_F(ScrollDecoratorTest, BarsAndRangesFollowTheOverflow) {
  struct Case {
    const char* what;
    VisualSize content, size;
    std::int32_t mode;
    bool h, v;
    std::int32_t hMax, hPage, vMax, vPage;
  };
  // The bar numbers follow from the overflow: max is five quarters of it, rounded down, and page
  // is a fifth of max. With both bars 16 thick, 1000 x 1000 in 600 x 500 leaves a client of 584 x
  // 484. The overflow is then 416 and 516, which gives 520 and 104 across, 645 and 129 down.
  const std::vector<Case> cases = {
      {"wider only: the vertical bar is dropped, the client loses the horizontal bar's height",
       {1000, 400},
       {600, 500},
       2,
       true,
       false,
       500,
       100,
       0,
       0},
      {"fits both ways: no bar", {500, 400}, {600, 500}, 2, false, false, 0, 0, 0, 0},
      {"overflows both ways: both bars, each shrinking the client",
       {1000, 1000},
       {600, 500},
       2,
       true,
       true,
       520,
       104,
       645,
       129},
      {"taller only", {400, 1000}, {600, 500}, 2, false, true, 0, 0, 625, 125},
      {"wider by less than a bar: the horizontal bar shows all of it",
       {610, 400},
       {600, 500},
       2,
       true,
       false,
       12,
       2,
       0,
       0},
      {"within a bar of both sides: no bar", {590, 490}, {600, 500}, 2, false, false, 0, 0, 0, 0},
      {"wider, and then too tall for the room the bar leaves: both bars",
       {610, 490},
       {600, 500},
       2,
       true,
       true,
       32,
       6,
       7,
       1},
      {"mode 1: the content is the client", {1000, 1000}, {600, 500}, 1, false, false, 0, 0, 0, 0},
      {"below 0: the child's natural size", {700, 400}, {600, 500}, -1, true, false, 125, 25, 0, 0},
  };
  for (const Case& c : cases) {
    Scrolled s(c.content, c.size, c.mode);
    if (c.mode < 0) s.panel->natural = {700, 400};
    s.decorator->UpdateScrollBars();
    const auto h = s.Bar(ScrollBar::horizontal), v = s.Bar(ScrollBar::vertical);
    EXPECT_EQ(h.shown, c.h) << c.what;
    EXPECT_EQ(v.shown, c.v) << c.what;
    // Max and page are compared as a pair, so a failure prints both numbers together with the name
    // of the case.
    EXPECT_EQ(std::make_pair(h.max, h.page), std::make_pair(c.hMax, c.hPage)) << c.what;
    EXPECT_EQ(std::make_pair(v.max, v.page), std::make_pair(c.vMax, c.vPage)) << c.what;
  }
}

TEST_F(ScrollDecoratorTest, BarCodesMoveWithinZeroAndTheLimit) {
  Scrolled s({1000, 400}, {600, 500});  // horizontal: max 500, page 100, limit 401
  // The limit is max - page + 1, here 500 - 100 + 1 = 401, and is the highest position the steps
  // below can reach.
  const std::int32_t limit = s.Bar(ScrollBar::horizontal).Limit();
  ASSERT_EQ(limit, 401);
  struct Step {
    ScrollCode code;
    std::int32_t position;
    std::int32_t expected;
  };
  // The steps build on each other, so their order matters. A line is 10 and a page is page - 1 =
  // 99, hence 10 to 109 and back. Thumb tracking moves at once, so the later thumbPosition and
  // endScroll change nothing. Positions of 900 and -5 are brought back to 401 and 0.
  const std::vector<Step> steps = {
      {ScrollCode::lineUp, 0, 0},         {ScrollCode::lineDown, 0, 10},
      {ScrollCode::pageDown, 0, 109},     {ScrollCode::pageUp, 0, 10},
      {ScrollCode::thumbTrack, 250, 250}, {ScrollCode::thumbPosition, 100, 250},
      {ScrollCode::endScroll, 0, 250},    {ScrollCode::thumbTrack, 900, 401},
      {ScrollCode::lineDown, 0, 401},     {ScrollCode::thumbTrack, -5, 0},
  };
  for (const Step& step : steps) {
    s.decorator->WmScroll(ScrollBar::horizontal, step.code, step.position);
    EXPECT_EQ(s.Pos().x, step.expected) << static_cast<int>(step.code);
    EXPECT_EQ(s.Bar(ScrollBar::horizontal).pos, step.expected);
  }
  // The hidden vertical bar and its wheel do nothing.
  s.decorator->WmScroll(ScrollBar::vertical, ScrollCode::lineDown, 0);
  s.decorator->WmMouseWheel(ScrollBar::vertical, -platform::kWheelNotch);
  EXPECT_EQ(s.Pos().y, 0);

  // Content that shrinks to fit keeps a scrolled bar, with nothing left to scroll but home.
  s.decorator->WmScroll(ScrollBar::horizontal, ScrollCode::thumbTrack, 100);
  // Shrinks the filling child and leaves the panel's natural size at 1000, so the new overflow
  // comes from the extent of the children.
  s.panel->CreateChildIterator()->Current()->SetRect({0, 0, 500, 400});
  s.decorator->UpdateScrollBars();
  EXPECT_TRUE(s.Bar(ScrollBar::horizontal).shown);
  EXPECT_EQ(s.Bar(ScrollBar::horizontal).Limit(), 0);
  // One line up from 100 would be 90, but with a limit of 0 the position goes straight home. After
  // that the next update may drop the bar.
  s.decorator->WmScroll(ScrollBar::horizontal, ScrollCode::lineUp, 0);
  EXPECT_EQ(s.Pos().x, 0);
  s.decorator->UpdateScrollBars();
  EXPECT_FALSE(s.Bar(ScrollBar::horizontal).shown);
}

TEST_F(ScrollDecoratorTest, TheWheelStopsAtTheLimit) {
  Scrolled s({1000, 1000}, {600, 500});  // vertical: max 645, page 129, limit 517
  const std::int32_t limit = s.Bar(ScrollBar::vertical).Limit();
  ASSERT_EQ(limit, 517);
  s.decorator->WmMouseWheel(ScrollBar::vertical, -platform::kWheelNotch);  // towards the user
  EXPECT_EQ(s.Pos(), (POINT{0, 120}));
  // Starts 50 short of the limit, at 467, so that a notch of 120 would overshoot to 587 and has to
  // stop at 517.
  s.decorator->WmScroll(ScrollBar::vertical, ScrollCode::thumbTrack, limit - 50);
  s.decorator->WmMouseWheel(ScrollBar::vertical, -platform::kWheelNotch);
  EXPECT_EQ(s.Pos().y, limit);
  Events().clear();
  s.decorator->WmMouseWheel(ScrollBar::vertical, -platform::kWheelNotch);
  EXPECT_EQ(s.Pos().y, limit);
  EXPECT_TRUE(Events().empty());  // no move, no notice
  s.decorator->WmMouseWheel(ScrollBar::vertical, 2 * platform::kWheelNotch);
  EXPECT_EQ(s.Pos().y, limit - 240);
  // The signs differ by axis: a positive turn moves up on the vertical bar but right on the
  // horizontal one.
  s.decorator->WmMouseWheel(ScrollBar::horizontal, platform::kWheelNotch);
  EXPECT_EQ(s.Pos(), (POINT{120, limit - 240}));
  EXPECT_THAT(Events(), ElementsAre("scrolled 0," + std::to_string(limit - 240),
                                    "scrolled 120," + std::to_string(limit - 240)));
}

TEST_F(ScrollDecoratorTest, PaintingAndPressesFollowTheScrollPosition) {
  constexpr std::uint32_t kBand = 0x30C060;
  Scrolled s({1000, 1000}, {600, 500});
  // The band covers content rows 50 to 59 and starts out of the way of the pixel checked at row 0.
  auto* band = s.panel->Add(new Box("band", {0, 50, 1000, 60}, 100, kBand));
  auto* target = static_cast<Target*>(s.panel->Add(new Target("target", {0, 55, 40, 80})));
  target->BringToFront();
  s.window.Headless().Pump();
  EXPECT_NE(s.Wnd().Pixels().Pixel(5, 0), kBand);
  s.decorator->WmScroll(ScrollBar::vertical, ScrollCode::thumbTrack, 50);
  s.window.Headless().Pump();
  // The band from content row 50 now shows at the top, behind the target's box from row 55.
  EXPECT_EQ(s.Wnd().Pixels().Pixel(100, 0), kBand);
  // Client row 10 is content row 60, the first one below the band. Row 128 lies more than one
  // 128-pixel paint tile down, so a band left over from an earlier tile would show there.
  EXPECT_EQ(s.Wnd().Pixels().Pixel(100, 10), Content::kBackground);
  EXPECT_EQ(s.Wnd().Pixels().Pixel(100, 128), Content::kBackground);
  EXPECT_EQ(platform::WritePng(s.Wnd().Pixels(), QUILLON_PANEL_PNG_DIR "/panel_scrolled.png"), "");

  Events().clear();
  s.decorator->WmLButtonDown(0, 10, 10);  // content (10, 60): the target at (10, 5)
  s.decorator->WmLButtonDown(0, 100, 2);  // content (100, 52): the band takes no presses
  EXPECT_THAT(Events(), ElementsAre("down target 10,5", "down content 100,52"));
  (void)band;
}

TEST_F(ScrollDecoratorTest, KeysReachTheFocusOwnerExceptTheSpace) {
  Scrolled s({1000, 1000}, {600, 500});
  auto* field = s.panel->Add(new Box("field", {0, 0, 10, 10}));
  struct CharLog : Box {
    using Box::Box;
    void OnChar(std::uint32_t c, std::uint32_t, std::uint32_t) override {
      Events().push_back("char " + std::to_string(c));
    }
  };
  // The cast back to CharLog holds because the box just added is one.
  auto* typed = static_cast<CharLog*>(s.panel->Add(new CharLog("typed", {20, 0, 30, 10})));
  s.decorator->WmChar('a', 1, 0);  // no focus owner: dropped
  field->SetFocus();
  // Expected order: the key goes to field, moving the focus tells field it lost it, the space is
  // held back, and 'a' arrives as 97.
  s.decorator->WmKeyDown(40, 1, 0);
  typed->SetFocus();
  s.decorator->WmChar(' ', 1, 0);
  s.decorator->WmChar('a', 1, 0);
  EXPECT_THAT(Events(), ElementsAre("key field 40", "killfocus field", "char 97"));
  // The focus owner is shared state, and the box it points to goes away with s at the end of this
  // test.
  Panel().focusOwner = nullptr;
}

TEST_F(ScrollDecoratorTest, AutoScrollStepsTowardTheEdgeAfterATimerTick) {
  Scrolled s({1000, 1000}, {600, 500});
  EXPECT_EQ(s.decorator->AutoScrollStep({}), (POINT{}));  // nothing pending
  s.decorator->StartAutoScroll();
  EXPECT_EQ(s.Wnd().TimerPeriod(ScrollDecorator::kAutoScrollTimer), 30u);
  s.decorator->WmMouseMove(0, 300, 240);  // the middle: no step
  s.Wnd().FireTimer(ScrollDecorator::kAutoScrollTimer);
  EXPECT_EQ(s.decorator->AutoScrollStep({}), (POINT{}));
  // Client 584 x 484: within 10 pixels of the bottom and of the left edge.
  s.decorator->WmScroll(ScrollBar::horizontal, ScrollCode::thumbTrack, 30);
  // The pointer is 5 from the left edge and 484 - 480 = 4 from the bottom, so both axes step.
  s.decorator->WmMouseMove(0, 5, 480);
  Events().clear();
  s.Wnd().FireTimer(ScrollDecorator::kAutoScrollTimer);
  EXPECT_THAT(Events(), ElementsAre("move fill 35,480"));  // the move fed at the last point
  // The result is how far the content moved on screen, the opposite of the change in position:
  // from 30, 0 to 20, 10 gives 10, -10.
  EXPECT_EQ(s.decorator->AutoScrollStep({}), (POINT{10, -10}));
  EXPECT_EQ(s.Pos(), (POINT{20, 10}));
  EXPECT_EQ(s.decorator->AutoScrollStep({}), (POINT{}));  // one step per tick
  s.decorator->WmLButtonUp(0, 5, 480);
  EXPECT_EQ(s.Wnd().TimerPeriod(ScrollDecorator::kAutoScrollTimer), 0u);
}

// In mode 3 the natural size is the child's within the room offered, a bar added across each
// clipped axis; unbounded, up to the largest content.
TEST_F(ScrollDecoratorTest, NaturalSizeFollowsTheChildWithinTheRoomOnlyInModeThree) {
  constexpr std::int32_t bar = platform::kScrollBarThickness;
  Scrolled follow({700, 300}, {600, 500}, ScrollDecorator::kSizeModeFollowChild);
  EXPECT_EQ(follow.decorator->CalcSize(kUnbounded, kUnbounded), (VisualSize{700, 300}));
  EXPECT_EQ(follow.decorator->CalcSize(700, 300), (VisualSize{700, 300}));
  // The width is cut from 700 to 640, so a horizontal bar is added below the full height of 300.
  // In the next call the height is cut as well, and the bars have to fit inside the room.
  EXPECT_EQ(follow.decorator->CalcSize(640, 480), (VisualSize{640, 300 + bar}));
  EXPECT_EQ(follow.decorator->CalcSize(640, 200), (VisualSize{640, 200}));
  // However little room is offered, the size does not go below two bar thicknesses each way.
  EXPECT_EQ(follow.decorator->CalcSize(10, 10), (VisualSize{2 * bar, 2 * bar}));
  Scrolled huge({150000, 300}, {600, 500}, ScrollDecorator::kSizeModeFollowChild);
  EXPECT_EQ(huge.decorator->CalcSize(kUnbounded, kUnbounded),
            (VisualSize{ScrollDecorator::kLargestContent, 300 + bar}));
  Scrolled plain({700, 300}, {600, 500});
  // In mode 2 the child's size has no influence on the answer.
  EXPECT_EQ(plain.decorator->CalcSize(640, 480), (VisualSize{bar, bar}));
}

TEST_F(ScrollDecoratorTest, LosingTheFocusEndsADrag) {
  Scrolled s({1000, 1000}, {600, 500});
  auto* knob = static_cast<Target*>(s.panel->Add(new Target("knob", {0, 0, 40, 40})));
  knob->captureOnPress = true;
  knob->BringToFront();
  // The press makes the knob the capture owner. That owner is static, so a drag that did not end
  // here would reach into later tests.
  s.decorator->WmLButtonDown(0, 5, 5);
  ASSERT_EQ(CVisualOb::CaptureOwner(), knob);
  s.decorator->WmKillFocus();
  EXPECT_EQ(CVisualOb::CaptureOwner(), nullptr);
}

}  // namespace scroll_test
}  // namespace
}  // namespace quillon::test
