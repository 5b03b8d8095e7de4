// Message boxes in our own X11 window (Xvfb when no display is given), played by the test with
// clicks and keys the server delivers: a box of the default route returns at once and answers
// later through its callback, served by the modal pump; Show waits on its caller's thread.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/MessageBox.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11MessageBox.h"
#include "platform/gui/x11/X11Modals.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace x11_message_box_test {

using namespace platform;

// Whatever a failed check leaves on the screen is answered (by its first button) before the
// waiting caller is joined, and the default route is given back: nothing hangs, nothing leaks
// into the tests that run next in this process.
struct AnswerWhatIsLeft {
  ~AnswerWhatIsLeft() {
    for (int i = 0; i < 100; ++i) {
      const std::vector<X11MessageBoxWindow::OnScreen> left = screen.Shown();
      if (left.empty()) break;
      for (const X11MessageBoxWindow::OnScreen& box : left) {
        const RECT r = box.buttons.front().second;
        user.SendButton(box.window, true, Button1, r.left + 2, r.top + 2);
        user.SendButton(box.window, false, Button1, r.left + 2, r.top + 2, Button1Mask);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      PumpModals();
    }
    SetMessageBoxWindow(nullptr);
  }
  X11TestHost& user;
  X11MessageBoxWindow& screen;
};

TEST(X11MessageBoxThreadTest, ABoxIsAnsweredByAClickOnAButtonOrByItsKeys) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  struct Case {
    const char* what;
    std::uint32_t type;
    unsigned long key;  // pressed first (0: none)
    int click;          // the button clicked after it (0: none)
    int want;
  };
  const Case cases[] = {
      {"a click on No", MB_YESNOCANCEL | MB_ICONQUESTION, 0, IDNO, IDNO},
      {"Enter: the default button", MB_OKCANCEL | MB_DEFBUTTON2, XK_Return, 0, IDCANCEL},
      {"Escape: Cancel", MB_RETRYCANCEL, XK_Escape, 0, IDCANCEL},
      {"Escape on a lone OK: OK", MB_OK, XK_Escape, 0, IDOK},
      {"Escape without Cancel does nothing; then Yes", MB_YESNO, XK_Escape, IDYES, IDYES},
  };
  X11TestHost user(10, 10);  // the test's own connection
  auto screen = std::make_shared<X11MessageBoxWindow>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetMessageBoxWindow(screen);
    std::optional<int> answer;
    MessageBox(u"Save the changes to the program before loading another one?", c.type, u"Quillon",
               [&answer](int a) { answer = a; });
    EXPECT_FALSE(answer) << "nobody waits for the user";
    const AnswerWhatIsLeft guard{user, *screen};
    X11MessageBoxWindow::OnScreen box;
    for (int i = 0; i < 500 && box.window == 0; ++i) {
      PumpModals();
      if (!screen->Shown().empty()) box = screen->Shown().front();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(box.window, 0u);
    ASSERT_EQ(box.buttons.size(), ButtonAnswers(c.type).size());
    const auto pumpUntilAnswered = [&](int times) {
      for (int i = 0; i < times && !answer; ++i) {
        PumpModals();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    };
    // The box answers on the press and goes: no release follows.
    if (c.key) user.SendKey(box.window, true, c.key);
    if (c.click) {
      // Escape left the box up: it still waits.
      pumpUntilAnswered(20);
      EXPECT_FALSE(answer);
      for (const auto& [id, r] : box.buttons) {
        if (id != c.click) continue;
        user.SendButton(box.window, true, Button1, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        user.SendButton(box.window, false, Button1, (r.left + r.right) / 2, (r.top + r.bottom) / 2,
                        Button1Mask);
      }
    }
    pumpUntilAnswered(1000);
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, c.want);
    EXPECT_TRUE(screen->Shown().empty());
  }
  EXPECT_EQ(user.Errors(), 0u);
}

// A press on one button and the release on another answers nothing; the labels read as the
// window system's.
TEST(X11MessageBoxThreadTest, APressMovedOffItsButtonAnswersNothing) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  EXPECT_EQ(ButtonLabel(IDTRYAGAIN), u"Try Again");
  X11TestHost user(10, 10);
  X11MessageBoxWindow screen;
  std::future<std::optional<int>> answer = std::async(std::launch::async, [&screen] {
    return screen.Show({u"Retry?", u"", MB_CANCELTRYCONTINUE});
  });
  const AnswerWhatIsLeft guard{user, screen};
  X11MessageBoxWindow::OnScreen box;
  for (int i = 0; i < 500 && box.window == 0; ++i) {
    if (!screen.Shown().empty()) box = screen.Shown().front();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(box.buttons.size(), 3u);
  const RECT cancel = box.buttons[0].second, tryAgain = box.buttons[1].second,
             go = box.buttons[2].second;
  user.SendButton(box.window, true, Button1, cancel.left + 3, cancel.top + 3);
  user.SendButton(box.window, false, Button1, tryAgain.left + 3, tryAgain.top + 3, Button1Mask);
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  user.SendButton(box.window, true, Button1, go.left + 3, go.top + 3);
  user.SendButton(box.window, false, Button1, go.left + 3, go.top + 3, Button1Mask);
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), IDCONTINUE);
}

// A text far larger than any screen (a word of 20,000 letters, 3,000 lines) still gives a box on
// the screen whose buttons can be pressed.
TEST(X11MessageBoxThreadTest, AnEndlessTextKeepsTheBoxAndItsButtonsOnTheScreen) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  std::u16string text(20000, u'W');
  for (int i = 0; i < 3000; ++i) text += u"\nline";
  X11TestHost user(10, 10);
  X11MessageBoxWindow screen;
  std::future<std::optional<int>> answer = std::async(std::launch::async, [&screen, &text] {
    return screen.Show({text, u"", MB_OKCANCEL});
  });
  const AnswerWhatIsLeft guard{user, screen};
  X11MessageBoxWindow::OnScreen box;
  for (int i = 0; i < 1000 && box.window == 0; ++i) {
    if (!screen.Shown().empty()) box = screen.Shown().front();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_NE(box.window, 0u);
  std::string reason;
  std::shared_ptr<X11Connection> look = X11Connection::Open(reason);
  ASSERT_TRUE(look) << reason;
  ::Display* d = look->Display();
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, box.window, &a));
  EXPECT_LE(a.width, DisplayWidth(d, DefaultScreen(d)));
  EXPECT_LE(a.height, DisplayHeight(d, DefaultScreen(d)));
  ASSERT_EQ(box.buttons.size(), 2u);
  const RECT ok = box.buttons[0].second;
  EXPECT_LE(ok.bottom, a.height);
  EXPECT_GE(ok.left, 0);
  user.SendButton(box.window, true, Button1, ok.left + 3, ok.top + 3);
  user.SendButton(box.window, false, Button1, ok.left + 3, ok.top + 3, Button1Mask);
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), IDOK);
}

}  // namespace x11_message_box_test
}  // namespace
}  // namespace quillon::test
