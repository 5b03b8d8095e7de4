// The X11 backend of the window layer in a real X server (Xvfb when no display is given): input
// the server delivers becomes the handler calls the headless backend makes, paints go through the
// handler and reach the screen, timers fire from the pump; and the key symbols' translation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/DC.h"
#include "platform/gui/HostWindow.h"
#include "platform/gui/InputState.h"
#include "platform/gui/x11/X11Keys.h"
#include "platform/gui/x11/X11PopupMenu.h"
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

  void Add(const char* what, std::uint32_t flags, std::int32_t x, std::int32_t y) {
    events.push_back(std::string(what) + " " + std::to_string(flags) + " " + std::to_string(x) +
                     "," + std::to_string(y));
  }

  std::uint32_t colour = 0x3366CC;
  std::vector<std::string> events;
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
