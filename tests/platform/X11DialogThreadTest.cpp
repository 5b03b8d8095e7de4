// Dialogs in our own X11 windows (Xvfb when no display is given): the dialog waits on a thread of
// its own while the test plays the user from another, with keys and clicks the server delivers;
// the screen shows the dialog as the headless face paints it; a dialog asked to end, or up when
// the presenter ends them all, goes as cancelled, leaving no window and no X error.
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>
#include <thread>

#include "platform/gfx/PngDump.h"
#include "platform/gui/DialogFace.h"
#include "platform/gui/x11/X11DialogPresenter.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace x11_dialog_test {

using namespace platform;
using Clock = std::chrono::steady_clock;

class NumberDialog final : public ModalDialog {
 public:
  static constexpr std::int32_t kEdit = 10;
  std::u16string Caption() const override { return u"Number"; }
  DialogTemplate Template() const override {
    DialogControl ok{DialogControlKind::button, IDOK, u"OK", 60, 30, 40, 14};
    ok.defaultButton = true;
    return {110,
            50,
            {{DialogControlKind::label, -1, u"Program", 4, 8, 30, 8},
             {DialogControlKind::edit, kEdit, {}, 40, 6, 60, 12},
             ok,
             {DialogControlKind::button, IDCANCEL, u"Cancel", 4, 30, 40, 14}}};
  }
  void OnInitDialog() override { SetItemText(kEdit, u"7"); }
  void OnCommand(std::int32_t id) override {
    if (id == IDOK || id == IDCANCEL) EndDialog(id);
  }
};

struct X11DialogThreadTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
    user = std::make_unique<X11TestHost>(10, 10);
  }
  // Ends whatever a failed check left up before the dialog's thread is joined.
  void TearDown() override {
    presenter->EndAll();
    if (shown.valid()) shown.wait_for(std::chrono::seconds(10));
  }

  void Present(NumberDialog& dialog) {
    dialog.OnInitDialog();
    shown = std::async(std::launch::async, [this, &dialog] { presenter->Present(dialog); });
  }
  // The dialog's window once it is on the screen (0: it did not come).
  unsigned long WaitForWindow() {
    for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
      if (const auto up = presenter->Shown(); !up.empty()) return up.front().window;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
  bool Ends() { return shown.wait_for(std::chrono::seconds(10)) == std::future_status::ready; }

  std::unique_ptr<X11TestHost> user;
  std::shared_ptr<X11DialogPresenter> presenter = std::make_shared<X11DialogPresenter>();
  std::future<void> shown;
};

TEST_F(X11DialogThreadTest, TheScreenShowsTheDialogAsItsFacePaintsIt) {
  NumberDialog dialog;
  Present(dialog);
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(user->WindowName(window), "Number");
  NumberDialog model;
  model.OnInitDialog();
  const DialogFace face(model);
  Surface want(face.Size().x, face.Size().y);
  DC dc(want);
  face.Paint(dc);
  Surface screen(1, 1);
  std::int32_t differ = -1;
  for (const auto until = Clock::now() + std::chrono::seconds(10);
       differ != 0 && Clock::now() < until;) {
    screen = user->GrabWindow(window, want.Width(), want.Height());
    differ = 0;
    for (std::int32_t y = 0; y < want.Height(); ++y)
      for (std::int32_t x = 0; x < want.Width(); ++x)
        differ += screen.Pixel(x, y) != want.Pixel(x, y);
  }
  const std::string png = WritePng(screen, QUILLON_SCREENSHOT_DIR "/dialog_window.png");
  std::cout << "screenshot: " << png << '\n';
  EXPECT_EQ(differ, 0) << "see " << png;
  user->SendKey(window, true, XK_Escape);
  ASSERT_TRUE(Ends());
}

TEST_F(X11DialogThreadTest, KeysTypeIntoTheEditAndEnterOrEscapeEndTheDialog) {
  struct Case {
    const char* what;
    unsigned long last;  // the key that ends it
    int want;
    std::u16string text;
  };
  for (const Case& c : {Case{"Enter: OK", XK_Return, IDOK, u"742"},
                        Case{"Escape: cancelled", XK_Escape, IDCANCEL, u"742"}}) {
    SCOPED_TRACE(c.what);
    NumberDialog dialog;
    Present(dialog);
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u);
    user->TypeText(window, "42");
    user->SendKey(window, true, c.last);
    ASSERT_TRUE(Ends());
    EXPECT_EQ(dialog.Result(), c.want);
    EXPECT_EQ(dialog.GetItemText(NumberDialog::kEdit), c.text);
    EXPECT_TRUE(presenter->Shown().empty());
  }
  // Tab to Cancel, then a click on OK: the click wins.
  NumberDialog dialog;
  Present(dialog);
  const unsigned long window = WaitForWindow();
  ASSERT_NE(window, 0u);
  RECT ok{};
  const auto shownNow = presenter->Shown();
  ASSERT_FALSE(shownNow.empty());
  for (const auto& [id, r] : shownNow.front().controls)
    if (id == IDOK) ok = r;
  user->SendKey(window, true, XK_Tab);
  user->SendButton(window, true, Button1, ok.left + 3, ok.top + 3);
  user->SendButton(window, false, Button1, ok.left + 3, ok.top + 3, Button1Mask);
  ASSERT_TRUE(Ends());
  EXPECT_EQ(dialog.Result(), IDOK);
  EXPECT_EQ(user->Errors(), 0u);
}

TEST_F(X11DialogThreadTest, ADialogAskedToEndOrUpWhenAllEndGoesAsCancelled) {
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "EndAll" : "RequestEnd");
    NumberDialog dialog;
    Present(dialog);
    const unsigned long window = WaitForWindow();
    ASSERT_NE(window, 0u);
    user->TypeText(window, "5");
    if (all)
      presenter->EndAll();
    else
      dialog.RequestEnd();
    ASSERT_TRUE(Ends());
    EXPECT_EQ(dialog.Result(), IDCANCEL);
    const std::vector<unsigned long> top = user->TopLevelWindows();
    EXPECT_EQ(std::count(top.begin(), top.end(), window), 0);
  }
  // Once all are ended, a later dialog ends at once.
  NumberDialog late;
  Present(late);
  ASSERT_TRUE(Ends());
  EXPECT_EQ(late.Result(), IDCANCEL);
  EXPECT_EQ(user->Errors(), 0u);
}

}  // namespace x11_dialog_test
}  // namespace
}  // namespace quillon::test
