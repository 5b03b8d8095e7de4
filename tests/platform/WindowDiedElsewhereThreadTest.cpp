// A window that is this thread's focus or capture, destroyed on another thread (a host closing an
// instance away from its editor's thread): this thread's focus and capture no longer name it,
// whether the other thread named it too and however many windows died there after it, while
// the entries that name a living window stay; moving the focus then tells only the living.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/gui/HeadlessWindow.h"

namespace quillon::platform {
namespace {

struct FocusRecorder : WindowHandler {
  void WmKillFocus() override { ++killed; }
  void WmSetFocus() override { ++set; }
  int killed = 0;
  int set = 0;
};

constexpr RECT kRect{0, 0, 2, 2};

std::unique_ptr<HeadlessWindow> NewWindow(WindowHandler& handler) {
  return std::make_unique<HeadlessWindow>(nullptr, kRect, handler);
}

struct DeathCase {
  const char* what;
  bool namedThereToo;  // the other thread captured the window before destroying it
  int diedAfter;       // windows this thread captured in turn, destroyed there after it
};

TEST(WindowDiedElsewhereThreadTest, AFocusWindowDestroyedOnAnotherThreadIsNoLongerTheFocus) {
  const DeathCase cases[] = {
      {"named here only", false, 0},
      {"named on both threads", true, 0},
      {"more windows died there after it than are kept", false, 300},
  };
  for (const DeathCase& c : cases) {
    SCOPED_TRACE(c.what);
    FocusRecorder dyingHears, othersHear, nextHears;
    std::unique_ptr<Window> dying = NewWindow(dyingHears);
    std::vector<std::unique_ptr<Window>> others;
    SetFocusWindow(dying.get());
    for (int i = 0; i < c.diedAfter; ++i) {
      others.push_back(NewWindow(othersHear));
      SetCaptureWindow(others.back().get());
    }
    std::thread([&] {
      if (c.namedThereToo) SetCaptureWindow(dying.get());
      dying.reset();
      others.clear();
    }).join();
    EXPECT_EQ(FocusWindow(), nullptr);
    EXPECT_EQ(CaptureWindow(), nullptr);
    const std::unique_ptr<Window> next = NewWindow(nextHears);
    SetFocusWindow(next.get());
    EXPECT_EQ(dyingHears.killed, 0) << "the dead window was told it lost the focus";
    EXPECT_EQ(nextHears.set, 1);
    SetFocusWindow(nullptr);
  }
}

TEST(WindowDiedElsewhereThreadTest, TheLivingFocusStaysWhenTheCaptureDiesOnAnotherThread) {
  FocusRecorder keptHears, dyingHears;
  const std::unique_ptr<Window> kept = NewWindow(keptHears);
  std::unique_ptr<Window> dying = NewWindow(dyingHears);
  SetFocusWindow(kept.get());
  SetCaptureWindow(dying.get());
  std::thread([&] { dying.reset(); }).join();
  EXPECT_EQ(CaptureWindow(), nullptr);
  EXPECT_EQ(FocusWindow(), kept.get());
  EXPECT_EQ(keptHears.killed, 0);
  SetFocusWindow(nullptr);
  EXPECT_EQ(keptHears.killed, 1);
}

}  // namespace
}  // namespace quillon::platform
