// Text copied in one of our windows pastes in the others of the process at once: two instances of
// a plug-in whose panel shows a hosted plug-in's parameter table, each editor in a host window of
// its own, and the "Pa&nel Edit..." window of the first one's module, every one of them on a
// display connection of its own and all idled by the host's one GUI thread. With real input
// (XTest) the user types a label into the first instance's table and copies it, pastes it into
// the second's, adds to it and copies that, then pastes it into the panel window: each paste has
// the text, another client reads what was copied last, and no idle call of either instance waits
// for an answer. A paste from an owner that never answers, by Ctrl+V or the middle button, gives
// up after its answer wait and leaves the text.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "panel/visual/CVisualOb.h"
#include "platform/gui/x11/X11Clipboard.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/plugin/support/SideBySideEditors.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/VstPluginRecord.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace clipboard_across_windows {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWidth = 640, kHeight = 480;
constexpr unsigned long kCtrl = XK_Control_L;
// The "Gain" row's label cell in the parameter table's window, the same on the panel and in the
// panel window: the label column from 12 to 172, rows 28 pixels apart below the heading.
constexpr int kLabelX = 60, kGainRowY = 91;
// An idle call that waited out an answer that never came takes the whole answer wait; one that
// waits for none stays below it, however busy the machine. (A late owner answers only once the
// test lets it, after the idle calls returned: one that waited for it would have given up.)
constexpr std::int64_t kIdleBoundMs = platform::X11Clipboard::kAnswerWaitMs;
// A paste gives up after its answer wait, and what was typed after it follows within a few idle
// calls: before a second such wait would have ended.
constexpr std::int64_t kGiveUpBoundMs =
    2 * platform::X11Clipboard::kAnswerWaitMs + (kSanitizerBuild ? 500 : 0);

struct ClipboardAcrossWindowsThreadTest : ::testing::Test {
  struct Instance : SideBySideEditor {
    unsigned long editor = 0;
  };

  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    const HostedPluginSetup setup{
        .fileName = u"Probe.so", .library = ReadFileBytes(ProbePath(0)), .controlsOnPanel = true};
    const auto bundle = BundleForTest(
        QUILLON_PLUGIN, WritePlayThroughProject(HostingProject(setup)), folder.Path(), "Clip.so");
    for (int i = 0; i < 2; ++i) {
      Instance& in = instances[i];
      OpenSideBySide(in, bundle, i, kWidth, kHeight);
      if (IsSkipped() || HasFatalFailure()) return;
      ASSERT_EQ(in.x->Children().size(), 1u);
      in.editor = in.x->Children()[0];
    }
    Idle();
    slowest = {};
  }
  void TearDown() override {
    for (Instance& in : instances)
      if (in.editor) in.host.dispatch(vst2::effEditClose);
  }

  // The host's GUI thread idles both editors a few times; the slowest call is kept.
  void Idle() {
    for (int i = 0; i < 4; ++i) {
      IdleOnce();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  void IdleOnce() {
    for (Instance& in : instances) {
      const Clock::time_point start = Clock::now();
      in.host.dispatch(vst2::effEditIdle);
      slowest = std::max(slowest, Clock::now() - start);
    }
  }
  std::int64_t SlowestMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count();
  }
  // The parameter table's window in an editor or a panel window (its first window).
  unsigned long TableIn(X11TestHost& x, unsigned long window) {
    const std::vector<unsigned long> inside = x.ChildrenOf(window);
    return inside.empty() ? 0 : inside.front();
  }
  // In the table's "Gain" label: the user's click, then everything there replaced by a paste
  // (Ctrl+A, Ctrl+V), `added` typed at its end, and the whole copied (Ctrl+A, Ctrl+C).
  void PasteAddAndCopy(X11TestHost& x, unsigned long table, const std::string& added) {
    Click(x, table);
    Chord({kCtrl}, XK_a);
    Chord({kCtrl}, XK_v);
    Type(x, {XK_End});
    Type(x, std::vector<unsigned long>(added.begin(), added.end()));
    Chord({kCtrl}, XK_a);
    Chord({kCtrl}, XK_c);
  }
  // A click on the table's "Gain" label. The panel takes two presses within its double-click
  // time as a double click, on whatever they land: this one comes later.
  void Click(X11TestHost& x, unsigned long table) {
    const auto after = lastClick + std::chrono::milliseconds(kDoubleClickMs + 50);
    while (Clock::now() < after) Idle();
    x.MovePointer(table, kLabelX, kGainRowY);
    x.PressButton(1, true);
    x.PressButton(1, false);
    lastClick = Clock::now();
    Idle();
  }
  void Chord(const std::vector<unsigned long>& held, unsigned long keysym) {
    instances[0].x->TapChord(held, keysym);
    Idle();
  }
  void Type(X11TestHost& x, const std::vector<unsigned long>& keysyms) {
    for (const unsigned long keysym : keysyms) x.TapKey(keysym);
    Idle();
  }
  // "Pa&nel Edit...", the first item of the module's menu over the program bar of the first
  // instance's table; the panel window, or 0.
  unsigned long OpenPanelWindow() {
    Instance& in = instances[0];
    X11TestHost& x = *in.x;
    const X11TestHost::Placement table = x.PlacementOf(TableIn(x, in.editor));
    const std::vector<unsigned long> before = x.TopLevelWindows();
    // The bar's menus differ along it: the module's is the one with its items.
    for (const int above : {5, 8, 11, 14}) {
      x.SendButton(in.editor, true, 3, table.x + 8, table.y - above);
      const unsigned long menu = IdleUntil([&] {
        const std::vector<unsigned long> up = x.NewTopLevelWindows(before);
        return up.empty() ? 0ul : up.front();
      });
      if (menu == 0) return 0;
      if (x.PlacementOf(menu).height > 80) {
        x.SendButton(menu, true, 1, 20, 10);
        x.SendButton(menu, false, 1, 20, 10);
        return IdleUntil([&] {
          for (const unsigned long w : x.TopLevelWindows())
            if (x.WindowName(w) == "Hosted") return w;
          return 0ul;
        });
      }
      x.SendKey(menu, true, XK_Escape);
      IdleUntil([&] { return x.NewTopLevelWindows(before).empty() ? 1ul : 0ul; });
    }
    return 0;
  }
  // The first instance's "Gain" label clicked into and replaced by "qz", left in its edit box;
  // the table's window.
  unsigned long TypeQzIntoTheFirstLabel() {
    X11TestHost& x = *instances[0].x;
    const unsigned long table = TableIn(x, instances[0].editor);
    Click(x, table);
    Chord({kCtrl}, XK_a);
    Type(x, {XK_q, XK_z});
    return table;
  }
  // The milliseconds from `asked` until another client reads `expected` from the selection, as
  // the host idles (-1: not within 3 s).
  std::int64_t MsUntilReads(Clock::time_point asked, const std::string& selection,
                            const std::string& expected) {
    const auto once = [&] { IdleOnce(); };
    for (const auto until = asked + std::chrono::seconds(3); Clock::now() < until;) {
      once();
      if (ReadSelection(selection, once) == expected)
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - asked).count();
    }
    return -1;
  }
  template <class Found>
  unsigned long IdleUntil(Found found) {
    for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
      Idle();
      if (const unsigned long thing = found()) return thing;
    }
    return 0;
  }

  TempFolder folder;
  Instance instances[2];
  Clock::duration slowest{};
  Clock::time_point lastClick;
};

TEST_F(ClipboardAcrossWindowsThreadTest, CopiedInOneInstancePastesInAnotherAndInAPanelWindow) {
  const auto idle = [&] { Idle(); };
  X11TestHost& first = *instances[0].x;
  X11TestHost& second = *instances[1].x;

  // Typed into the first instance's label, and copied.
  Click(first, TableIn(first, instances[0].editor));
  Chord({kCtrl}, XK_a);
  Type(first, {XK_q, XK_z});
  Chord({kCtrl}, XK_a);
  Chord({kCtrl}, XK_c);
  EXPECT_EQ(ReadSelection("CLIPBOARD", idle), "qz");

  // Pasted into the second instance's, where "Gain" would stay without it.
  PasteAddAndCopy(second, TableIn(second, instances[1].editor), "2");
  EXPECT_EQ(ReadSelection("CLIPBOARD", idle), "qz2") << "the second instance's label";
  std::cout << "slowest idle call: " << SlowestMs() << " ms\n";
  EXPECT_LT(SlowestMs(), kIdleBoundMs);

  // And into the first instance's panel window, which shows the same label ("qz" once the
  // first edit ended).
  const unsigned long panel = OpenPanelWindow();
  ASSERT_NE(panel, 0u) << "Pa&nel Edit... opened no window";
  const unsigned long view = TableIn(first, panel);
  slowest = {};
  PasteAddAndCopy(first, TableIn(first, view), "3");
  EXPECT_EQ(ReadSelection("CLIPBOARD", idle), "qz23") << "the panel window's label";
  std::cout << "slowest idle call: " << SlowestMs() << " ms\n";
  EXPECT_LT(SlowestMs(), kIdleBoundMs);
  EXPECT_EQ(first.Errors(), 0u);
  EXPECT_EQ(second.Errors(), 0u);
}

// A paste from an owner that never answers, by Ctrl+V and by the middle button, gives up within a
// second and leaves the text as it was; no idle call waits for it, and what was typed after the
// paste lands after the give-up where the caret was.
TEST_F(ClipboardAcrossWindowsThreadTest, APasteFromAnOwnerThatNeverAnswersGivesUpWithinASecond) {
  const auto idle = [&] { Idle(); };
  X11TestHost& x = *instances[0].x;
  const unsigned long table = TypeQzIntoTheFirstLabel();
  for (const char* selection : {"CLIPBOARD", "PRIMARY"}) {
    SCOPED_TRACE(selection);
    const bool clipboard = selection == std::string("CLIPBOARD");
    {
      const X11SelectionOwner hung(selection, "1", false);
      slowest = {};
      const Clock::time_point asked = Clock::now();
      if (clipboard) {
        Chord({kCtrl}, XK_v);
      } else {
        x.MovePointer(table, kLabelX, kGainRowY);
        x.PressButton(2, true);
        x.PressButton(2, false);
        Idle();
      }
      Idle();
      Type(x, {XK_x});
      Chord({kCtrl}, XK_a);
      Chord({kCtrl}, XK_c);
      // Read from the selection the hung owner does not hold.
      const std::int64_t ms = MsUntilReads(asked, clipboard ? "PRIMARY" : "CLIPBOARD", "qzx");
      std::cout << "the paste gave up and the x typed after it came after " << ms
                << " ms; slowest idle call: " << SlowestMs() << " ms\n";
      EXPECT_GE(ms, platform::X11Clipboard::kAnswerWaitMs) << "the x came before the give-up";
      EXPECT_LT(ms, kGiveUpBoundMs);
      EXPECT_LT(SlowestMs(), kIdleBoundMs);
      Type(x, {XK_End, XK_BackSpace});
    }
    Chord({kCtrl}, XK_a);
    Chord({kCtrl}, XK_c);
    EXPECT_EQ(ReadSelection("CLIPBOARD", idle), "qz");
  }
  // The editor closed while a paste waits: the paste goes with its box, and the host idles on.
  const X11SelectionOwner hung("CLIPBOARD", "1", false);
  Chord({kCtrl}, XK_v);
  instances[0].host.dispatch(vst2::effEditClose);
  instances[0].editor = 0;
  for (const auto until = Clock::now() + std::chrono::milliseconds(900); Clock::now() < until;)
    Idle();
}

// A paste from an owner that answers late (a busy program) lands when its text comes, and the
// keys typed after it follow in their order: a character after the pasted text, and a Tab that
// ends the edit with both in it. No idle call waits for the answer.
TEST_F(ClipboardAcrossWindowsThreadTest, APasteAnsweredLateLandsBeforeTheKeysTypedAfterIt) {
  const auto idle = [&] { Idle(); };
  X11TestHost& x = *instances[0].x;
  const unsigned long table = TypeQzIntoTheFirstLabel();
  {
    // The owner holds the request until the keys after the paste were typed and the idle calls
    // went on: a call that waited for the answer would have given up, and no text would come.
    X11SelectionOwner late("CLIPBOARD", "12", X11SelectionOwner::whenTold);
    slowest = {};
    const Clock::time_point asked = Clock::now();
    x.TapChord({kCtrl}, XK_v);
    for (const auto until = asked + std::chrono::seconds(10);
         !late.Asked() && Clock::now() < until;)
      IdleOnce();
    ASSERT_TRUE(late.Asked()) << "the paste never asked";
    x.TapKey(XK_x);
    x.TapChord({kCtrl}, XK_a);
    x.TapKey(XK_Tab);
    IdleOnce();
    late.Answer();
    const std::int64_t ms = MsUntilReads(asked, "PRIMARY", "qz12x");
    std::cout << "the late paste and the x after it came after " << ms
              << " ms; slowest idle call: " << SlowestMs() << " ms\n";
    EXPECT_GE(ms, 0) << "the pasted text, then the x, never came";
    EXPECT_LT(SlowestMs(), kIdleBoundMs);
  }
  // The edit that Tab ended kept them.
  Click(x, table);
  Chord({kCtrl}, XK_a);
  Chord({kCtrl}, XK_c);
  EXPECT_EQ(ReadSelection("CLIPBOARD", idle), "qz12x");
}

}  // namespace clipboard_across_windows
}  // namespace
}  // namespace quillon::test
