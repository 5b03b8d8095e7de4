// The panel's window objects in a real X server (Xvfb when no display is given): the scroll
// decorator's own bar, dragged by the pointer, scrolls the content; a control's hint shows as a
// tooltip under the pointer and goes when the pointer leaves it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/X.h>

#include <chrono>
#include <list>
#include <thread>

#include "panel/scroll/ScrollDecorator.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/HostWindow.h"
#include "platform/gui/x11/X11ScrollBar.h"
#include "platform/gui/x11/X11Tooltip.h"
#include "platform/gui/x11/X11Window.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace x11_panel_test {

using platform::POINT;
using platform::RECT;
using platform::ScrollBar;

// The root window object, its window inside a host's window.
class Root final : public CWndOb {
 public:
  Root(RECT rect, platform::Window& host) {
    SetRect(rect);
    CreateWnd(&host);
    Show();
  }
  ~Root() override { DeleteOwnedChildren(); }
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }
  unsigned long Id() { return static_cast<platform::X11Window&>(*Wnd()).Id(); }
  Box* Add(Box* child) {
    AddOwnedChild(child);
    child->Show();
    return child;
  }

 private:
  std::list<CVisualOb*> children_;
};

// Content of a fixed natural size that takes presses, as a panel view does.
struct Content final : Box {
  Content(std::int32_t w, std::int32_t h) : Box("content", {}, 100, 0x202020), natural{w, h} {}
  VisualSize CalcSize(std::int32_t, std::int32_t) override {
    StoreCalcSize(natural);
    return natural;
  }
  bool IsMouseTarget() override { return true; }
  VisualSize natural;
};

struct X11PanelTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
    parent = std::make_unique<X11TestHost>(320, 240);
    host = platform::OpenHostWindow(reinterpret_cast<std::uintptr_t>(parent->WindowHandle()), why);
    ASSERT_TRUE(host) << why;
    root = std::make_unique<Root>(RECT{0, 0, 320, 240}, *host);
  }
  void TearDown() override {
    root.reset();
    host.reset();
  }
  // Pumps (at most 2 s) until `done` holds.
  template <class F>
  bool PumpUntil(F done) {
    for (int i = 0; i < 200; ++i) {
      host->PumpEvents();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::unique_ptr<X11TestHost> parent;
  std::unique_ptr<platform::HostWindow> host;
  std::unique_ptr<Root> root;
};

TEST_F(X11PanelTest, DraggingTheDecoratorsOwnBarScrollsItsContent) {
  auto* decorator = new ScrollDecorator;
  auto* content = new Content(1000, 150);
  content->Add(new Box("fill", {0, 0, 1000, 150}));
  decorator->AddOwnedChild(content);
  root->AddOwnedChild(decorator);
  decorator->CalcSize(300, 200);
  decorator->SetRect({10, 10, 310, 210});
  decorator->Show();
  // 1000 x 150 in 300 x 200: only the horizontal bar, range 0..875 (700 + 700 / 4), page 175;
  // its limit is 875 - 174 = 701.
  auto& window = static_cast<platform::X11Window&>(*decorator->Wnd());
  platform::X11ScrollBar* bar = window.Bar(ScrollBar::horizontal);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(window.Bar(ScrollBar::vertical), nullptr);
  EXPECT_EQ(bar->BarRect(), (RECT{0, 184, 300, 200}));
  // A track of 300 - 32 = 268 and a thumb of 268 * 175 / 876 = 53 leave 215 pixels to move in.
  constexpr int kFree = 268 - 268 * 175 / 876;
  ASSERT_EQ(bar->ThumbRect(), (RECT{16, 0, 16 + 268 - kFree, 16}));
  // The thumb dragged 43 pixels right: position 43 * 701 / 215 to the nearest, 140.
  const unsigned long barId = bar->BarWindow().Id();
  host->PumpEvents();  // our windows reach the server before the pointer does
  parent->SendButton(barId, true, Button1, 26, 8);
  parent->SendMotion(barId, 26 + 43, 8, Button1Mask);
  parent->SendButton(barId, false, Button1, 26 + 43, 8, Button1Mask);
  ASSERT_TRUE(PumpUntil([&] { return decorator->GetScrollOffset().x != 0; }));
  PumpUntil([] { return false; });  // the release too
  EXPECT_EQ(decorator->GetScrollOffset(), (POINT{(43 * 701 + kFree / 2) / kFree, 0}));
  // The bar shows the new position: the thumb moved by the 43 pixels.
  EXPECT_EQ(bar->ThumbRect().left, 16 + 43);
}

TEST_F(X11PanelTest, AControlsHintShowsAsATooltipUnderThePointerAndGoesWhenItLeaves) {
  Box* knob = root->Add(new Box("knob", {20, 20, 80, 60}, 100, 0x4060A0));
  knob->SetFlags(vflag::kTooltip, true);
  knob->hint = u"Resonance";
  root->Add(new Box("quiet", {100, 20, 160, 60}, 100, 0x406040))->hint = u"never shown";
  auto& window = static_cast<platform::X11Window&>(*root->Wnd());
  host->PumpEvents();  // our windows reach the server before the pointer does
  parent->SendMotion(root->Id(), 30, 30);
  ASSERT_TRUE(PumpUntil([&] { return window.Tooltip() != nullptr; }));
  EXPECT_THAT(window.Tooltip()->Lines(), ::testing::ElementsAre(u"Resonance"));
  // Onto an object without the tooltip flag: the tip goes and no other comes.
  parent->SendMotion(root->Id(), 110, 30);
  ASSERT_TRUE(PumpUntil([&] { return window.Tooltip() == nullptr; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(platform::X11Window::kTipDelayMs + 50));
  host->PumpEvents();
  EXPECT_EQ(window.Tooltip(), nullptr);
}

}  // namespace x11_panel_test
}  // namespace
}  // namespace quillon::test
