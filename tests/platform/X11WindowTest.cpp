// The X11 backend of the window layer in a real X server (Xvfb when no display is given): input
// the server delivers becomes the handler calls the headless backend makes, paints go through the
// handler and reach the screen, timers fire from the pump; our dialogs find the host's top-level
// window; and the key symbols' translation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/gui/HostWindow.h"
#include "platform/gui/InputState.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11Keys.h"
#include "platform/gui/x11/X11PopupMenu.h"
#include "platform/gui/x11/X11ScrollBar.h"
#include "platform/gui/x11/X11Tooltip.h"
#include "platform/gui/x11/X11TopLevel.h"
#include "platform/gui/x11/X11Window.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace x11_window_test {

using ::testing::ElementsAre;

// Records what reaches it; paints its invalid area in one colour.
class Recorder final : public platform::WindowHandler {
 public:
  void WmPaint(platform::DC& dc) override {
    const platform::RECT r = dc.ClipBox();
    dc.FillRect(r, colour);
    events.push_back("paint " + std::to_string(r.right - r.left) + "x" +
                     std::to_string(r.bottom - r.top));
  }
  void WmLButtonDown(std::uint32_t f, std::int32_t x, std::int32_t y) override {
    Add("down", f, x, y);
  }
  void WmLButtonUp(std::uint32_t f, std::int32_t x, std::int32_t y) override { Add("up", f, x, y); }
  void WmMouseMove(std::uint32_t f, std::int32_t x, std::int32_t y) override {
    Add("move", f, x, y);
  }
  void WmKeyDown(std::uint32_t key, std::uint32_t, std::uint32_t) override {
    events.push_back("keydown " + std::to_string(key) + " mods " +
                     std::to_string(platform::Modifiers()));
  }
  void WmKeyUp(std::uint32_t key, std::uint32_t, std::uint32_t) override {
    events.push_back("keyup " + std::to_string(key));
  }
  void WmChar(std::uint32_t c, std::uint32_t, std::uint32_t) override {
    events.push_back("char " + std::to_string(c));
  }
  void WmContextMenu(platform::POINT screen) override {
    events.push_back("menu " + std::to_string(screen.x) + "," + std::to_string(screen.y));
  }
  void WmMouseWheel(platform::ScrollBar axis, std::int32_t delta) override {
    events.push_back(std::string("wheel ") + (axis == platform::ScrollBar::vertical ? "v " : "h ") +
                     std::to_string(delta));
  }
  void WmCommand(std::int32_t id) override { events.push_back("command " + std::to_string(id)); }
  void WmTimer(std::uint32_t id) override { events.push_back("timer " + std::to_string(id)); }
  void WmKillFocus() override { events.push_back("killfocus"); }
  void WmScroll(platform::ScrollBar bar, platform::ScrollCode code, std::int32_t pos) override {
    events.push_back(std::string("scroll ") + (bar == platform::ScrollBar::vertical ? "v " : "h ") +
                     std::to_string(static_cast<int>(code)) + " " + std::to_string(pos));
  }
  // A tool on the left half, whose tip is `tip`.
  bool WmToolHitTest(std::int32_t x, std::int32_t, platform::ToolInfo& tool) override {
    if (x >= 50) return false;
    tool.code = &tip;
    return true;
  }
  bool WmToolNeedText(platform::POINT, std::u16string& text) override {
    text = tip;
    return true;
  }

  void Add(const char* what, std::uint32_t flags, std::int32_t x, std::int32_t y) {
    events.push_back(std::string(what) + " " + std::to_string(flags) + " " + std::to_string(x) +
                     "," + std::to_string(y));
  }

  std::uint32_t colour = 0x3366CC;
  std::vector<std::string> events;
  std::u16string tip;
};

struct X11WindowTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
    parent = std::make_unique<X11TestHost>(200, 100);
    host = platform::OpenHostWindow(reinterpret_cast<std::uintptr_t>(parent->WindowHandle()), why);
    ASSERT_TRUE(host) << why;
    window = platform::CreateChildWindow(host.get(), {10, 5, 110, 85}, recorder);
    // The first paint, then the one the server asks for once the window is mapped.
    for (int i = 0; i < 100 && recorder.events.size() < 2; ++i) {
      host->PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(parent->Children().size(), 1u);
    id = parent->Children()[0];
    recorder.events.clear();
  }

  // The server's events reach our connection when they reach it: pump (at most 1 s) until the
  // handler has seen `count` more.
  void PumpUntilSeen(std::size_t count) {
    const std::size_t want = recorder.events.size() + count;
    for (int i = 0; i < 100 && recorder.events.size() < want; ++i) {
      host->PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::unique_ptr<X11TestHost> parent;
  std::unique_ptr<platform::HostWindow> host;
  Recorder recorder;
  std::unique_ptr<platform::Window> window;
  unsigned long id = 0;
};

TEST_F(X11WindowTest, InputBecomesTheHandlerCallsOfTheHeadlessBackend) {
  parent->SendButton(id, true, Button1, 7, 9, ShiftMask);
  parent->SendMotion(id, 8, 11, Button1Mask | ControlMask);
  parent->SendButton(id, false, Button1, 8, 12, Button1Mask);
  parent->SendButton(id, true, Button3, 31, 41);
  parent->SendButton(id, false, Button3, 31, 41);  // only the press asks for the menu
  parent->SendButton(id, true, Button4, 1, 1);
  parent->SendButton(id, true, Button5, 1, 1);
  parent->SendButton(id, true, 6, 1, 1);
  parent->SendButton(id, true, 7, 1, 1);
  parent->SendKey(id, true, XK_Tab, ShiftMask);
  parent->SendKey(id, false, XK_Tab, ShiftMask);
  parent->SendKey(id, true, XK_a);
  parent->SendKey(id, true, XK_Left);
  parent->SendFocus(id, true);
  parent->SendFocus(id, false);
  PumpUntilSeen(15);
  EXPECT_THAT(
      recorder.events,
      ElementsAre("down 5 7,9", "move 9 8,11", "up 0 8,12", "menu 31,41", "wheel v 120",
                  "wheel v -120", "wheel h -120", "wheel h 120", "keydown 9 mods 1", "char 9",
                  "keyup 9", "keydown 65 mods 0", "char 97", "keydown 37 mods 0", "killfocus"));
}

TEST_F(X11WindowTest, PaintsGoThroughTheHandlerToTheScreenAndTimersFireFromThePump) {
  window->Invalidate({0, 0, 30, 20}, false);
  host->PumpEvents();
  // The window painted whole once when it was made; now only the invalid area.
  EXPECT_THAT(recorder.events, ElementsAre("paint 30x20"));
  EXPECT_EQ(parent->Grab(200, 100).Pixel(10 + 29, 5 + 19), recorder.colour);
  recorder.colour = 0xCC9900;
  parent->RequestPaint(id);  // the server asks for the whole window again
  PumpUntilSeen(1);
  const platform::Surface screen = parent->Grab(200, 100);
  EXPECT_EQ(screen.Pixel(10, 5), 0xCC9900u);
  EXPECT_EQ(screen.Pixel(109, 84), 0xCC9900u);
  EXPECT_EQ(screen.Pixel(110, 84), 0xFFFFFFu);  // the host's own background

  recorder.events.clear();
  window->SetTimer(7, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  host->PumpEvents();
  window->KillTimer(7);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  host->PumpEvents();
  EXPECT_THAT(recorder.events, ElementsAre("timer 7"));
}

TEST_F(X11WindowTest, APopupMenuShowsInAWindowOfItsOwnAndSendsTheChosenCommand) {
  auto menu = std::make_shared<platform::Menu>();
  menu->items = {{u"First", 41301},
                 {u"", 0, false, false, true},
                 {u"Greyed", 41302, false, true},
                 {u"Second", 41303, true}};
  auto& x11 = static_cast<platform::X11Window&>(*window);
  // Shown, then: a greyed item keeps it up, Escape closes it, a press outside closes it.
  struct Step {
    const char* what;
    int action;  // 0 press on "Greyed", 1 Escape, 2 press outside, 3 press on "Second"
    bool open;
  };
  for (const Step step : {Step{"greyed", 0, true}, Step{"escape", 1, false},
                          Step{"outside", 2, false}, Step{"second", 3, false}}) {
    SCOPED_TRACE(step.what);
    window->TrackPopup(menu, {300, 200});
    platform::X11PopupMenu* popup = x11.Popup();
    ASSERT_NE(popup, nullptr);
    host->PumpEvents();
    const unsigned long menuId = static_cast<platform::X11Window&>(popup->MenuWindow()).Id();
    const platform::RECT greyed = popup->ItemRect(41302);
    const platform::RECT second = popup->ItemRect(41303);
    ASSERT_LT(greyed.bottom, second.bottom);
    if (step.action == 0)
      parent->SendButton(menuId, true, Button1, greyed.left + 5, greyed.top + 5);
    if (step.action == 1) parent->SendKey(menuId, true, XK_Escape);
    if (step.action == 2) parent->SendButton(menuId, true, Button1, -40, 300);
    if (step.action == 3)
      parent->SendButton(menuId, true, Button1, second.left + 5, second.top + 5);
    for (int i = 0; i < 100 && x11.Popup(); ++i) {
      host->PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (step.open && i == 10) break;
    }
    EXPECT_EQ(x11.Popup() != nullptr, step.open);
  }
  EXPECT_THAT(recorder.events, ::testing::Contains("command 41303"));
  EXPECT_THAT(recorder.events, ::testing::Not(::testing::Contains("command 41302")));
}

// A typed key chooses the item whose underlined character it is, in either case; a greyed item's
// key, or a key two items share, keeps the menu up.
TEST_F(X11WindowTest, TheUnderlinedKeyOfAPopupMenuItemChoosesIt) {
  auto menu = std::make_shared<platform::Menu>();
  menu->items = {{u"&First", 41301},
                 {u"Gr&eyed", 41302, false, true},
                 {u"&Same one", 41303},
                 {u"&Same two", 41304},
                 {u"Sec&ond", 41305}};
  auto& x11 = static_cast<platform::X11Window&>(*window);
  struct Step {
    unsigned long key;
    unsigned state;
    std::int32_t chosen;  // 0: the menu stays up
  };
  for (const Step step :
       {Step{XK_e, 0, 0}, Step{XK_s, 0, 0}, Step{XK_o, ShiftMask, 41305}, Step{XK_f, 0, 41301}}) {
    SCOPED_TRACE(step.key);
    recorder.events.clear();
    window->TrackPopup(menu, {300, 200});
    ASSERT_NE(x11.Popup(), nullptr);
    host->PumpEvents();
    parent->SendKey(static_cast<platform::X11Window&>(x11.Popup()->MenuWindow()).Id(), true,
                    step.key, step.state);
    for (int i = 0; i < 100 && x11.Popup(); ++i) {
      host->PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (step.chosen == 0 && i == 10) break;
    }
    EXPECT_EQ(x11.Popup() != nullptr, step.chosen == 0);
    if (step.chosen != 0) {
      EXPECT_THAT(recorder.events, ::testing::Contains("command " + std::to_string(step.chosen)));
    }
  }
}

// Real keys (XTest) reach the menu wherever the focus is, since it holds the keyboard: Up and
// Down move the highlight within one menu, past separators and greyed items and round; Right or
// Enter on a submenu's title goes into it and Left back out; Enter, keypad Enter or Space
// chooses; Escape closes without a choice.
TEST_F(X11WindowTest, ThePopupMenusArrowKeysMoveTheHighlightAndEnterChooses) {
  if (!parent->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
  auto inner = std::make_shared<platform::Menu>();
  inner->items = {{u"Inner one", 41311}, {u"Inner two", 41312}};
  auto menu = std::make_shared<platform::Menu>();
  menu->items = {{u"&Alpha", 41301},
                 {u"", 0, false, false, true},
                 {u"Greyed", 41302, false, true},
                 {u"More", 0, false, false, false, false, inner},
                 {u"Last", 41303}};
  auto& x11 = static_cast<platform::X11Window&>(*window);
  struct Case {
    const char* what;
    std::vector<unsigned long> keys;
    std::int32_t chosen;  // 0: closed without a choice
  };
  const Case cases[] = {
      {"down past the separator, the greyed item and the submenu",
       {XK_Down, XK_Down, XK_Down, XK_Return},
       41303},
      {"up from the first goes round to the last", {XK_Down, XK_Up, XK_KP_Enter}, 41303},
      {"right into the submenu", {XK_Down, XK_Down, XK_Right, XK_Down, XK_Return}, 41312},
      {"round within the submenu",
       {XK_Down, XK_Down, XK_Return, XK_Down, XK_Down, XK_space},
       41311},
      {"left back to the title", {XK_Down, XK_Down, XK_Right, XK_Left, XK_Down, XK_Return}, 41303},
      {"escape", {XK_Down, XK_Escape}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recorder.events.clear();
    window->TrackPopup(menu, {300, 200});
    platform::X11PopupMenu* popup = x11.Popup();
    ASSERT_NE(popup, nullptr);
    host->PumpEvents();
    const unsigned long menuId = static_cast<platform::X11Window&>(popup->MenuWindow()).Id();
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      parent->TapKey(c.keys[k]);
      if (&c != &cases[0] || k != 0) continue;
      // The first Down shows the first item highlighted.
      const platform::RECT alpha = popup->ItemRect(41301);
      bool shown = false;
      for (int i = 0; i < 100 && !shown; ++i) {
        host->PumpEvents();
        shown = parent->GrabWindow(menuId, alpha.right, alpha.bottom)
                    .Pixel(alpha.left + 4, alpha.top + 2) == 0x0078D7;
        if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      EXPECT_TRUE(shown);
    }
    for (int i = 0; i < 200 && x11.Popup(); ++i) {
      host->PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(x11.Popup(), nullptr);
    const bool commanded =
        std::any_of(recorder.events.begin(), recorder.events.end(),
                    [](const std::string& e) { return e.starts_with("command"); });
    if (c.chosen == 0)
      EXPECT_FALSE(commanded);
    else
      EXPECT_THAT(recorder.events, ::testing::Contains("command " + std::to_string(c.chosen)));
  }
}

TEST_F(X11WindowTest, OurScrollBarIsDrawnFromItsStateAndReportsArrowsTrackAndThumbDrags) {
  using platform::ScrollBar;
  auto& x11 = static_cast<platform::X11Window&>(*window);
  // Range 0..500, page 100: the limit is 500 - 99 = 401.
  window->SetScrollBar(ScrollBar::vertical, {true, 0, 500, 100, 0});
  platform::X11ScrollBar* bar = x11.Bar(ScrollBar::vertical);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(x11.Bar(ScrollBar::horizontal), nullptr);
  // Along the right edge of the 100 x 80 window; arrows of 16 leave a track of 48, and the
  // thumb is the page's share of the 501 positions: 48 * 100 / 501 = 9, at the track's start.
  constexpr int kTrack = 80 - 2 * 16, kThumb = kTrack * 100 / 501, kFree = kTrack - kThumb;
  EXPECT_EQ(bar->BarRect(), (platform::RECT{84, 0, 100, 80}));
  EXPECT_EQ(bar->ThumbRect(), (platform::RECT{0, 16, 16, 16 + kThumb}));
  host->PumpEvents();
  const platform::Surface drawn = parent->Grab(200, 100);
  EXPECT_EQ(drawn.Pixel(10 + 84 + 8, 5 + 16 + 4), platform::X11ScrollBar::kThumb);
  EXPECT_EQ(drawn.Pixel(10 + 84 + 8, 5 + 40), platform::X11ScrollBar::kTrack);
  EXPECT_EQ(drawn.Pixel(10 + 84 + 1, 5 + 1), platform::X11ScrollBar::kButton);
  EXPECT_EQ(drawn.Pixel(10 + 83, 5 + 40), recorder.colour);  // the content beside it

  const unsigned long barId = bar->BarWindow().Id();
  // The thumb taken 4 pixels below its top and dragged 13 down: the position whose thumb starts
  // 13 into the free track, to the nearest: 13 * 401 / 39 = 133.7.
  constexpr int kDragged = (13 * 401 + kFree / 2) / kFree;
  parent->SendButton(barId, true, Button1, 8, 20);
  parent->SendMotion(barId, 8, 33, Button1Mask);
  parent->SendButton(barId, false, Button1, 8, 33, Button1Mask);
  // An arrow, the track below the thumb, the other arrow, each press then its release.
  for (const int y : {3, 50, 70}) {
    parent->SendButton(barId, true, Button1, 8, y);
    parent->SendButton(barId, false, Button1, 8, y, Button1Mask);
  }
  PumpUntilSeen(9);
  const std::string end = "scroll v 8 0";
  EXPECT_THAT(recorder.events,
              ElementsAre("scroll v 5 " + std::to_string(kDragged),
                          "scroll v 4 " + std::to_string(kDragged), end, "scroll v 0 0", end,
                          "scroll v 3 0", end, "scroll v 1 0", end));

  // The position at the limit puts the thumb at the track's end; the other bar takes the corner.
  window->SetScrollBar(ScrollBar::vertical, {true, 0, 500, 100, 401});
  EXPECT_EQ(bar->ThumbRect(), (platform::RECT{0, 16 + kFree, 16, 16 + kTrack}));
  window->SetScrollBar(ScrollBar::horizontal, {true, 0, 10, 0, 0});
  ASSERT_NE(x11.Bar(ScrollBar::horizontal), nullptr);
  EXPECT_EQ(x11.Bar(ScrollBar::horizontal)->BarRect(), (platform::RECT{0, 64, 84, 80}));
  EXPECT_EQ(bar->BarRect(), (platform::RECT{84, 0, 100, 64}));
  // Hidden: its window goes with the next pump, and the content shows where it was.
  window->SetScrollBar(ScrollBar::vertical, {});
  EXPECT_EQ(x11.Bar(ScrollBar::vertical), nullptr);
  std::uint32_t uncovered = 0;
  for (int i = 0; i < 100 && uncovered != recorder.colour; ++i) {
    host->PumpEvents();
    uncovered = parent->Grab(200, 100).Pixel(10 + 90, 5 + 30);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(uncovered, recorder.colour);
}

// The wheel over a bar reaches the owner on that bar's axis (a vertical notch away from the user
// over the horizontal bar scrolls toward its start); the square between two bars is painted.
TEST_F(X11WindowTest, TheWheelOverABarScrollsAlongItAndTheCornerBetweenTheBarsIsPainted) {
  using platform::ScrollBar;
  auto& x11 = static_cast<platform::X11Window&>(*window);
  window->SetScrollBar(ScrollBar::vertical, {true, 0, 500, 100, 0});
  window->SetScrollBar(ScrollBar::horizontal, {true, 0, 500, 100, 0});
  platform::X11ScrollBar* vertical = x11.Bar(ScrollBar::vertical);
  platform::X11ScrollBar* horizontal = x11.Bar(ScrollBar::horizontal);
  ASSERT_TRUE(vertical && horizontal);
  EXPECT_EQ(vertical->CornerRect(), (platform::RECT{84, 64, 100, 80}));
  host->PumpEvents();
  const platform::Surface drawn = parent->Grab(200, 100);
  for (const auto& [x, y] : {std::pair{84, 64}, std::pair{99, 79}, std::pair{92, 72}})
    EXPECT_EQ(drawn.Pixel(10 + x, 5 + y), platform::X11ScrollBar::kButton) << x << "," << y;

  recorder.events.clear();
  const unsigned long v = vertical->BarWindow().Id(), h = horizontal->BarWindow().Id();
  parent->SendButton(v, true, Button5, 8, 30);
  parent->SendButton(v, true, Button4, 8, 30);
  parent->SendButton(h, true, Button5, 30, 8);
  parent->SendButton(h, true, Button4, 30, 8);
  parent->SendButton(h, true, 7, 30, 8);
  // Paints of what the bars uncovered as they moved may come too.
  const auto wheels = [&] {
    std::erase_if(recorder.events, [](const std::string& e) { return e.starts_with("paint"); });
    return recorder.events.size();
  };
  for (int i = 0; i < 100 && wheels() < 5; ++i) {
    host->PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_THAT(recorder.events, ElementsAre("wheel v -120", "wheel v 120", "wheel h 120",
                                           "wheel h -120", "wheel h 120"));
  // One bar left: no corner.
  window->SetScrollBar(ScrollBar::horizontal, {});
  EXPECT_EQ(vertical->CornerRect(), (platform::RECT{}));
}

TEST_F(X11WindowTest, ATooltipComesWhenThePointerRestsOnAToolAndGoesWhenItLeavesOrPresses) {
  auto& x11 = static_cast<platform::X11Window&>(*window);
  recorder.tip = u"Cut-off frequency of the low-pass filter";
  window->SetTooltipMaxWidth(128);
  auto waitForTip = [&] {
    for (int i = 0; i < 200 && !x11.Tooltip(); ++i) {
      host->PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return x11.Tooltip();
  };
  // Rests on the tool; the tip comes below the pointer.
  parent->SendMotion(id, 20, 30);
  platform::X11Tooltip* tip = waitForTip();
  ASSERT_NE(tip, nullptr);
  const platform::POINT origin = window->ScreenOrigin();
  EXPECT_EQ(
      tip->TipWindow().ScreenOrigin(),
      (platform::POINT{origin.x + 20, origin.y + 30 + platform::X11Window::kTipBelowPointer}));
  // Broken between words into lines of at most 128 pixels.
  std::u16string joined;
  for (const std::u16string& line : tip->Lines()) joined += (joined.empty() ? u"" : u" ") + line;
  EXPECT_EQ(joined, recorder.tip);
  EXPECT_GT(tip->Lines().size(), 1u);
  EXPECT_LE(tip->TipWindow().ClientRect().right, 128 + 2 * platform::X11Tooltip::kPadding + 2);
  const unsigned long tipId = static_cast<platform::X11Window&>(tip->TipWindow()).Id();

  // Off the tool: gone at once, its window too.
  parent->SendMotion(id, 70, 30);
  PumpUntilSeen(1);
  EXPECT_EQ(x11.Tooltip(), nullptr);
  std::string why;
  auto check = platform::X11Connection::Open(why);
  ASSERT_TRUE(check) << why;
  EXPECT_FALSE(check->WindowExists(tipId));

  // Back on it: it comes again, and a press sends it away.
  parent->SendMotion(id, 21, 30);
  ASSERT_NE(waitForTip(), nullptr);
  parent->SendButton(id, true, Button1, 21, 30);
  PumpUntilSeen(1);
  EXPECT_EQ(x11.Tooltip(), nullptr);
  // An empty text shows no tip.
  recorder.tip.clear();
  parent->SendMotion(id, 70, 30);
  parent->SendMotion(id, 22, 30);
  PumpUntilSeen(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(platform::X11Window::kTipDelayMs + 50));
  host->PumpEvents();
  EXPECT_EQ(x11.Tooltip(), nullptr);
}

// Our dialogs belong over the host's top-level window that holds the editor: the window below the
// root without a window manager; under a reparenting one, the window it manages (WM_STATE), not
// its frame. An owner that is gone leaves a dialog centred on the screen, owned by nobody.
TEST_F(X11WindowTest, DialogsGoOverTheManagedTopLevelThatHoldsTheEditor) {
  const auto parentId = reinterpret_cast<std::uintptr_t>(parent->WindowHandle());
  const unsigned long holder = parent->AddChildWindow(5, 5, 50, 40);
  std::string why;
  std::shared_ptr<platform::X11Connection> look = platform::X11Connection::Open(why);
  ASSERT_TRUE(look) << why;
  ::Display* d = look->Display();
  EXPECT_EQ(platform::X11TopLevelOf(d, parentId), parentId);
  EXPECT_EQ(platform::X11TopLevelOf(d, holder), parentId);
  EXPECT_EQ(platform::X11TopLevelOf(d, DefaultRootWindow(d)), 0u);
  EXPECT_EQ(platform::X11TopLevelOf(d, parent->StaleWindow()), 0u);

  // A window manager frames the host's window and marks it managed.
  const ::Window frame = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 240, 140, 0, 0, 0);
  XReparentWindow(d, parentId, frame, 4, 20);
  const Atom wmState = XInternAtom(d, "WM_STATE", False);
  const long state[2] = {1, 0};  // NormalState, no icon
  XChangeProperty(d, parentId, wmState, wmState, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(state), 2);
  XSync(d, False);
  EXPECT_EQ(platform::X11TopLevelOf(d, holder), parentId);
  XDeleteProperty(d, parentId, wmState);
  XSync(d, False);
  EXPECT_EQ(platform::X11TopLevelOf(d, holder), frame) << "unmanaged: the frame below the root";

  Recorder handler;
  const std::unique_ptr<platform::X11Window> dialog =
      platform::OpenX11Dialog(look, u"Orphan", 100, 60, parent->StaleWindow(), handler);
  XSync(d, False);
  const unsigned long id = dialog->Id();
  EXPECT_EQ(parent->PropertyText(id, "WM_TRANSIENT_FOR"), "");
  EXPECT_EQ(parent->PropertyText(id, "_NET_WM_NAME"), "Orphan");
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, id, &a));
  EXPECT_EQ(a.x, (DisplayWidth(d, DefaultScreen(d)) - 100) / 2);
  EXPECT_EQ(a.y, (DisplayHeight(d, DefaultScreen(d)) - 60) / 2);
  EXPECT_EQ(a.map_state, IsViewable);
  XReparentWindow(d, parentId, DefaultRootWindow(d), 0, 0);
  XDestroyWindow(d, frame);
  XSync(d, False);
}

// A dialog up over the editor's window follows the host: when the host embeds the window holding
// the editor into a frame, and when it replaces that frame by another and moves the editor there,
// the dialog belongs to the new top-level window and comes centred over it. A window that is gone
// leaves the dialog where it is.
TEST_F(X11WindowTest, ADialogFollowsTheEditorIntoTheHostsNewFrame) {
  const auto parentId = reinterpret_cast<std::uintptr_t>(parent->WindowHandle());
  std::string why;
  std::shared_ptr<platform::X11Connection> look = platform::X11Connection::Open(why);
  ASSERT_TRUE(look) << why;
  ::Display* d = look->Display();
  Recorder handler;
  const std::unique_ptr<platform::X11Window> dialog =
      platform::OpenX11Dialog(look, u"Notice", 100, 60, id, handler);
  XSync(d, False);
  const unsigned long box = dialog->Id();
  EXPECT_EQ(parent->PropertyText(box, "WM_TRANSIENT_FOR"), std::to_string(parentId));

  const auto frameAt = [&](int x, int y) {
    const ::Window frame = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, 400, 300, 0, 0, 0);
    XMapWindow(d, frame);
    return frame;
  };
  const auto centreOf = [&](unsigned long w) {
    int x = 0, y = 0;
    ::Window child = 0;
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return std::pair{x + a.width / 2, y + a.height / 2};
  };
  // Kept over `over`, the dialog belongs to `owner` and is centred over it (400 x 300 at x, y).
  const auto expectOver = [&](unsigned long over, ::Window owner, int x, int y) {
    platform::KeepX11DialogOver(*dialog, over);
    XSync(d, False);
    EXPECT_EQ(parent->PropertyText(box, "WM_TRANSIENT_FOR"), std::to_string(owner));
    EXPECT_EQ(centreOf(box), (std::pair{x + 200, y + 150}));
  };
  const ::Window embedding = frameAt(300, 200);
  XReparentWindow(d, parentId, embedding, 10, 30);
  XSync(d, False);
  expectOver(id, embedding, 300, 200);
  const ::Window replacing = frameAt(500, 100);
  XReparentWindow(d, id, replacing, 0, 0);
  XSync(d, False);
  expectOver(id, replacing, 500, 100);
  expectOver(parent->StaleWindow(), replacing, 500, 100);
  XReparentWindow(d, id, parentId, 10, 5);
  XReparentWindow(d, parentId, DefaultRootWindow(d), 0, 0);
  XDestroyWindow(d, embedding);
  XDestroyWindow(d, replacing);
  XSync(d, False);
}

TEST(X11KeysTest, KeySymbolsBecomeVirtualKeysAndCharacters) {
  struct Case {
    unsigned long keysym;
    std::uint32_t key, character;
  };
  for (const Case c :
       {Case{XK_Tab, 9, 9}, Case{XK_ISO_Left_Tab, 9, 9}, Case{XK_Return, 13, 13},
        Case{XK_BackSpace, 8, 8}, Case{XK_Escape, 27, 27}, Case{XK_space, 32, 32},
        Case{XK_a, 'A', 'a'}, Case{XK_Z, 'Z', 'Z'}, Case{XK_7, '7', '7'}, Case{XK_Left, 37, 0},
        Case{XK_Next, 34, 0}, Case{XK_Delete, 46, 0}, Case{XK_F1, 0x70, 0}, Case{XK_Shift_L, 16, 0},
        Case{XK_eacute, 0, 0xE9}, Case{0x010020AC, 0, 0x20AC}, Case{XK_Multi_key, 0, 0}}) {
    EXPECT_EQ(platform::VirtualKeyFor(c.keysym), c.key) << std::hex << c.keysym;
    EXPECT_EQ(platform::CharacterFor(c.keysym), c.character) << std::hex << c.keysym;
  }
}

}  // namespace x11_window_test
}  // namespace
}  // namespace quillon::test
