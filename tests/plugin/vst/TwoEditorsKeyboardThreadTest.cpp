// Two instances of a plug-in whose panel holds a text entry, each editor in a host window of its
// own, typed into with real input (XTest). With both editors idled by one GUI thread, at the
// host's pace and slowly: a click from one instance's open edit box into the other's entry opens
// that entry's box and keeps it open, the keys typed next land there, and the box left keeps what
// was typed into it, however the server orders the two editors' requests; an instance closed on
// another thread while its box has the keys (the host never closed its editor) leaves the other
// editor's entry opening and taking keys as before. With each editor on a
// GUI thread of its own: a click on one panel takes the keyboard from the other editor's box,
// keys typed then reach neither document, each entry keeps exactly its own keys, and the two
// editors close on their two threads at once.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "panel/visual/CVisualOb.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/EntryProject.h"
#include "tests/plugin/support/IdlingGuiThread.h"
#include "tests/plugin/support/SideBySideEditors.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace two_editors_keyboard_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWidth = 400, kHeight = 300;
constexpr unsigned long kCtrl = XK_Control_L;

struct Instance : SideBySideEditor {
  platform::RECT entry{};
};

platform::POINT Middle(const platform::RECT& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
// A point of the panel clear of its entry (which sits in the panel's top left corner).
platform::POINT BesideEntry(const platform::RECT& r) {
  return {(r.right + kWidth) / 2, (r.bottom + kHeight) / 2};
}

// Waits, running `idle`, until `done` holds (at most 5 s); answers whether it did.
template <class Done, class Idle>
bool Await(Done done, Idle idle) {
  for (const auto until = Clock::now() + 5s; !done(); idle())
    if (Clock::now() > until) return false;
  return true;
}

// Lower-case letters as the keys that type them.
void Type(X11TestHost& keyboard, const std::string& letters) {
  for (const char c : letters) keyboard.TapChord({}, static_cast<unsigned long>(c));
}

// Both editors idled by the test's thread, as by a host's one GUI thread.
struct EditorsOnOneThreadKeyboardThreadTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    const auto bundle = BundleForTest(QUILLON_PLUGIN, WriteEntryProject(), folder.Path(), "E.so");
    for (int i = 0; i < 2; ++i) {
      OpenSideBySide(instances[i], bundle, i, kWidth, kHeight);
      if (IsSkipped() || HasFatalFailure()) return;
      open[i] = true;
    }
    Idle();
    for (Instance& in : instances) {
      in.entry = EntryRectIn(in.x->Grab(kWidth, kHeight));
      ASSERT_GT(in.entry.right, in.entry.left) << "no entry in the style's background";
    }
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i)
      if (open[i]) instances[i].host.dispatch(vst2::effEditClose);
  }
  // Both editors idled a few times, `gap` after each idle call.
  void Idle() {
    for (int i = 0; i < 4; ++i) {
      for (Instance& in : instances) {
        in.host.dispatch(vst2::effEditIdle);
        std::this_thread::sleep_for(gap);
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  // Keys, each with the keys `held` held, each followed by idle calls.
  void Keys(const std::vector<unsigned long>& keysyms,
            const std::vector<unsigned long>& held = {}) {
    for (const unsigned long keysym : keysyms) {
      instances[0].x->TapChord(held, keysym);
      Idle();
    }
  }
  // What the box being edited holds, as another program reads it once copied.
  std::string Edited() {
    Keys({XK_a, XK_c}, {kCtrl});
    return ReadSelection("CLIPBOARD", [&] { Idle(); });
  }
  // A click into `in`'s entry, then `word` typed over all its box holds: what the box then holds.
  std::string TypeIntoEntry(Instance& in, const std::string& word) {
    ClickAt(in, Middle(in.entry));
    Idle();
    EXPECT_TRUE(Await([&] { return HasKeys(in); }, [&] { Idle(); }))
        << "the click gave the entry's box no keys";
    Keys({XK_a}, {kCtrl});
    Type(*instances[0].x, word);
    Idle();
    return Edited();
  }

  TempFolder folder;
  Instance instances[2];
  bool open[2] = {false, false};
  std::chrono::milliseconds gap{};
};

TEST_F(EditorsOnOneThreadKeyboardThreadTest, AClickFromAnOpenBoxIntoTheOtherEntryKeepsBothBoxes) {
  const std::string words[] = {"jk", "lm", "no", "pq", "rs", "tu", "wy", "ze"};
  for (const std::chrono::milliseconds pace : {0ms, 120ms}) {
    gap = pace;
    SCOPED_TRACE(pace > 0ms ? "idled slowly" : "idled at the host's pace");
    std::string kept[2];
    for (int round = 0; round < 8; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const int to = round % 2, from = 1 - to;
      ClickAt(instances[to], Middle(instances[to].entry));
      Idle();
      EXPECT_TRUE(Await([&] { return HasKeys(instances[to]); }, [&] { Idle(); }))
          << "the click gave the entry's box no keys";
      // The other editor's focus events of the click have come by now.
      Idle();
      Keys({XK_a}, {kCtrl});
      Type(*instances[0].x, words[round]);
      Idle();
      EXPECT_EQ(Edited(), words[round]) << "the box the click opened";
      kept[to] = words[round];
      if (!kept[from].empty()) {
        EXPECT_TRUE(EntryShows(instances[from].x->Grab(kWidth, kHeight), instances[from].entry,
                               std::u16string(kept[from].begin(), kept[from].end())))
            << "the entry left keeps what was typed into it";
      }
    }
    Keys({XK_Tab});
  }
}

// A host that closes an instance on another thread without closing its editor first: the box
// that had the keys dies there, while this thread's editors stay open.
TEST_F(EditorsOnOneThreadKeyboardThreadTest, AnInstanceClosedElsewhereLeavesTheOtherEditorTyping) {
  Instance &a = instances[0], &b = instances[1];
  ASSERT_EQ(TypeIntoEntry(a, "jk"), "jk");
  // This thread idles nothing until the instance is gone.
  std::thread([&] { a.host.close(); }).join();
  open[0] = false;
  // The next press in the entry is no double click.
  std::this_thread::sleep_for(std::chrono::milliseconds(kDoubleClickMs));
  EXPECT_EQ(TypeIntoEntry(b, "mn"), "mn");
  Keys({XK_Tab});
  EXPECT_TRUE(EntryShows(b.x->Grab(kWidth, kHeight), b.entry, u"mn")) << "B's entry";
}

// Each editor opened, idled and closed on a host GUI thread of its own.
struct EditorsOnTwoThreadsKeyboardThreadTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    const auto bundle = BundleForTest(QUILLON_PLUGIN, WriteEntryProject(), folder.Path(), "E.so");
    for (int i = 0; i < 2; ++i) {
      Instance& in = instances[i];
      ASSERT_TRUE(in.host.load(bundle)) << in.host.error();
      in.host.start();
      in.x = std::make_unique<X11TestHost>(kWidth, kHeight);
      if (!in.x->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
      in.x->MoveTo(i * kWidth, 0);
      threads[i] = std::make_unique<IdlingGuiThread>(in.host, 20ms);
    }
  }
  void TearDown() override { CloseBoth(); }
  void OpenBoth() {
    for (int i = 0; i < 2; ++i) {
      Instance& in = instances[i];
      threads[i]->OpenEditor(in.x->WindowHandle());
      ASSERT_TRUE(Await(
          [&] {
            in.entry = EntryRectIn(in.x->Grab(kWidth, kHeight));
            return in.entry.right > in.entry.left;
          },
          [] { std::this_thread::sleep_for(10ms); }))
          << "no entry in the style's background";
      closedBox[i] = EditorWindows(in).size();
    }
  }
  // Both editors closed at once, each on its thread.
  void CloseBoth() {
    for (auto& thread : threads)
      if (thread) thread->CloseEditor();
    for (auto& thread : threads)
      if (thread) thread->Wait();
  }
  void Settle() {
    for (auto& thread : threads) thread->Settle();
  }
  bool BoxOpen(int i) { return EditorWindows(instances[i]).size() > closedBox[i]; }
  // A click into the entry, and the word typed over what it held once its box has the keys. A
  // press the editor reads within kDoubleClickMs of the panel's last one (the click beside the
  // entry, read late on a loaded machine) is a double click and opens nothing: the user clicks
  // again.
  void TypeInto(int i, const std::string& word) {
    bool open = false;
    for (const auto until = Clock::now() + 5s; !open && Clock::now() < until;) {
      ClickAt(instances[i], Middle(instances[i].entry));
      const auto again = Clock::now() + std::chrono::milliseconds(2 * kDoubleClickMs);
      while (!(open = BoxOpen(i) && HasKeys(instances[i])) && Clock::now() < again)
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(open) << "the clicks opened no box with the keys";
    instances[0].x->TapChord({kCtrl}, XK_a);
    Type(*instances[0].x, word);
    Settle();
  }
  // A click on the panel beside the entry: the other editor's box closes on its own thread, and
  // keys typed then go to neither.
  void ClickBesideAndType(int i, const std::string& stray) {
    ClickAt(instances[i], BesideEntry(instances[i].entry));
    EXPECT_TRUE(Await([&] { return !BoxOpen(1 - i); }, [] { std::this_thread::sleep_for(5ms); }))
        << "the other editor's box stays open";
    Type(*instances[0].x, stray);
    Settle();
  }
  // What each entry shows, as the user reads it with the pointer away from both (no tooltip
  // over them).
  void ExpectShown(const std::string& forA, const std::string& forB) {
    instances[1].x->MovePointer(reinterpret_cast<unsigned long>(instances[1].x->WindowHandle()),
                                kWidth + 50, kHeight / 2);
    Settle();
    EXPECT_TRUE(EntryShows(instances[0].x->Grab(kWidth, kHeight), instances[0].entry,
                           std::u16string(forA.begin(), forA.end())))
        << "A's entry";
    EXPECT_TRUE(EntryShows(instances[1].x->Grab(kWidth, kHeight), instances[1].entry,
                           std::u16string(forB.begin(), forB.end())))
        << "B's entry";
  }

  TempFolder folder;
  Instance instances[2];
  std::unique_ptr<IdlingGuiThread> threads[2];
  std::size_t closedBox[2] = {0, 0};
};

// Rounds of both editors opened, typed into and closed at once.
TEST_F(EditorsOnTwoThreadsKeyboardThreadTest, KeysTypedOverOnePanelReachNoEntryOfEither) {
  const std::string words[][2] = {{"jk", "mn"}, {"pq", "rs"}, {"tu", "wy"}};
  for (const auto& typed : words) {
    SCOPED_TRACE("A types " + typed[0] + ", B types " + typed[1]);
    OpenBoth();
    if (HasFatalFailure()) return;
    TypeInto(0, typed[0]);
    ClickBesideAndType(1, "vvx");
    // The next press in B's entry is no double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(kDoubleClickMs));
    TypeInto(1, typed[1]);
    ClickBesideAndType(0, "vvx");
    ExpectShown(typed[0], typed[1]);
    CloseBoth();
    // The next press in the entry is no double click.
    std::this_thread::sleep_for(std::chrono::milliseconds(kDoubleClickMs));
  }
}

}  // namespace two_editors_keyboard_test
}  // namespace
}  // namespace quillon::test
