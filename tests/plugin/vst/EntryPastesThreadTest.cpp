// Two instances of a plug-in whose panel holds a text entry, each editor in a host window of its
// own, both idled by the host's one GUI thread, typed into with real input (XTest). Ctrl+V and a
// key in the first instance's entry, then a click into the second's while the paste waits for
// its owner: the key lands in the first entry, after the pasted text when the owner answers in
// time, and the click then opens the second entry, which keeps its text; with an owner that never
// answers, the same less the paste; and so however slowly the host idles each editor (a loaded
// machine). The owner answers when the test has typed, not at a time. A paste of a megabyte, which its owner sends in parts, fills
// the entry with as much of its start as an entry takes.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/controls/EditBox.h"
#include "platform/gui/x11/X11Pastes.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/EntryProject.h"
#include "tests/plugin/support/SideBySideEditors.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11IncrementalOwner.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace entry_pastes_test {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWidth = 400, kHeight = 300;
constexpr unsigned long kCtrl = XK_Control_L;
struct EntryPastesThreadTest : ::testing::Test {
  struct Instance : SideBySideEditor {
    platform::RECT entry{};
    bool open = false;
  };

  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    const auto bundle = BundleForTest(QUILLON_PLUGIN, WriteEntryProject(), folder.Path(), "E.so");
    for (int i = 0; i < 2; ++i) {
      OpenSideBySide(instances[i], bundle, i, kWidth, kHeight);
      if (IsSkipped() || HasFatalFailure()) return;
      instances[i].open = true;
    }
    Idle();
    for (Instance& in : instances) {
      in.entry = EntryRectIn(in.x->Grab(kWidth, kHeight));
      ASSERT_GT(in.entry.right, in.entry.left) << "no entry in the style's background";
    }
  }
  void TearDown() override {
    for (Instance& in : instances)
      if (in.open) in.host.dispatch(vst2::effEditClose);
  }

  // The host's GUI thread idles both editors a few times, or for `span`, `gap` after each.
  void Idle(std::chrono::milliseconds span = {}, std::chrono::milliseconds gap = {}) {
    const Clock::time_point until = Clock::now() + span;
    for (int i = 0; i < 4 || Clock::now() < until; ++i) {
      for (Instance& in : instances) {
        in.host.dispatch(vst2::effEditIdle);
        std::this_thread::sleep_for(gap);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The pointer into the instance's entry and a click, with no idle call after it.
  void ClickInto(int i) {
    Instance& in = instances[i];
    in.x->MovePointer(reinterpret_cast<unsigned long>(in.x->WindowHandle()),
                      (in.entry.left + in.entry.right) / 2, (in.entry.top + in.entry.bottom) / 2);
    in.x->PressButton(1, true);
    in.x->PressButton(1, false);
  }
  // Keys, each with the keys `held` held, each followed by idle calls.
  void Keys(const std::vector<unsigned long>& keysyms,
            const std::vector<unsigned long>& held = {}) {
    for (const unsigned long keysym : keysyms) {
      instances[0].x->TapChord(held, keysym);
      Idle();
    }
  }
  // Whether the keyboard is in a window of the instance's editor (its entry's edit box).
  bool HasKeys(int i) {
    X11TestHost& x = *instances[i].x;
    const unsigned long focus = x.FocusedWindow();
    std::vector<unsigned long> open = x.Children();
    for (std::size_t at = 0; at < open.size(); ++at) {
      if (open[at] == focus) return true;
      for (const unsigned long child : x.ChildrenOf(open[at])) open.push_back(child);
    }
    return false;
  }
  // What the entry being edited holds, as another program reads it once copied.
  std::string Edited() {
    Keys({XK_a, XK_c}, {kCtrl});
    return ReadSelection("CLIPBOARD", [&] { Idle(); });
  }

  TempFolder folder;
  Instance instances[2];
};

// Pastes from an owner that never answers and from one that answers late, with the host idling
// the editors at its pace and as slowly as a loaded machine may (each editor idled long after the
// other). The first entry shows what it kept once the click ended its edit; the second, edited,
// holds its own text.
TEST_F(EntryPastesThreadTest, KeysTypedWhileAPasteWaitsStayInTheirEntryWhenAClickGoesToAnother) {
  ClickInto(1);
  Idle();
  Keys({XK_b, XK_e, XK_e, XK_Tab});
  struct Round {
    bool answers;
    std::chrono::milliseconds gap;  // after each editor's idle call, while the paste waits
  };
  const std::chrono::milliseconds slow = platform::X11Pastes::kUnpumped * 3 / 2;
  for (const auto [answers, gap] :
       {Round{false, {}}, Round{true, {}}, Round{false, slow}, Round{true, slow}}) {
    SCOPED_TRACE(
        std::string(answers ? "an owner that answers late" : "an owner that never answers") +
        (gap > std::chrono::milliseconds(0) ? ", idled slowly" : ""));
    // "in" in the first entry (which shows 6 characters), its caret at the end.
    ClickInto(0);
    Idle();
    Keys({XK_a}, {kCtrl});
    Keys({XK_i, XK_n});
    {
      X11SelectionOwner owner("CLIPBOARD", "12", X11SelectionOwner::whenTold);
      instances[0].x->TapChord({kCtrl}, XK_v);
      // The idle call that reads Ctrl+V asks the owner; the key and the click come while the
      // paste waits, and the late owner answers right after them, long before the paste gives up.
      for (const auto until = Clock::now() + std::chrono::seconds(10);
           !owner.Asked() && Clock::now() < until;) {
        instances[0].host.dispatch(vst2::effEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      ASSERT_TRUE(owner.Asked()) << "the paste never asked";
      instances[0].x->TapChord({}, XK_a);
      ClickInto(1);
      if (answers) owner.Answer();
      Idle({}, gap);
      // Keys typed before the click has landed would go where the keyboard was.
      for (const auto until = Clock::now() + std::chrono::seconds(3);
           !HasKeys(1) && Clock::now() < until;)
        Idle();
    }
    Idle();
    EXPECT_TRUE(EntryShows(instances[0].x->Grab(kWidth, kHeight), instances[0].entry,
                           answers ? u"in12a" : u"ina"))
        << "the first entry";
    EXPECT_EQ(Edited(), "bee") << "the second entry, opened by the click";
    Keys({XK_Tab});
  }
}

TEST_F(EntryPastesThreadTest, AMegabyteSentInPartsFillsTheEntryWithItsStart) {
  std::string text;
  for (int line = 0; text.size() < (1u << 20); ++line) text += "word" + std::to_string(line) + ' ';
  text.resize(1u << 20);
  ClickInto(0);
  Idle();
  {
    const X11IncrementalOwner owner("CLIPBOARD", text, 64 * 1024);
    const Clock::time_point asked = Clock::now();
    Keys({XK_v}, {kCtrl});
    for (const auto until = asked + std::chrono::seconds(5);
         owner.Finished() == 0 && Clock::now() < until;)
      Idle();
    std::cout << "the owner sent the last part after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count()
              << " ms\n";
  }
  const std::string held = Edited();
  EXPECT_EQ(held.size(), static_cast<std::size_t>(platform::controls::kEditTextLimit));
  EXPECT_TRUE(text.starts_with(held)) << "the start of the text";
  Keys({XK_Tab});
}

}  // namespace entry_pastes_test
}  // namespace
}  // namespace quillon::test
