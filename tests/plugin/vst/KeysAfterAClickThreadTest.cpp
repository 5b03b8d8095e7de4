// Two instances of a plug-in whose panel holds a text entry, each editor in a host window of its
// own, typed into with real input (XTest) while the host idles the editors at its own pace, on one
// GUI thread or on one each. One entry's box is open; a click into the other instance's entry is
// followed at once, or a little later, by Ctrl+A and a word: until the clicked editor has read its
// press, the server still sends the keys to the box that had them, and they must not go into it.
// They land in the clicked entry or nowhere; the entry left keeps what was typed into it.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <atomic>
#include <chrono>
#include <functional>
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
namespace keys_after_a_click_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWidth = 400, kHeight = 300;
constexpr unsigned long kCtrl = XK_Control_L;

struct Instance : SideBySideEditor {
  platform::RECT entry{};
  std::size_t closedBox = 0;  // the editor's windows while no box is open
};

platform::POINT Middle(const platform::RECT& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Type(X11TestHost& keyboard, const std::string& letters) {
  for (const char c : letters) keyboard.TapChord({}, static_cast<unsigned long>(c));
}

struct Layout {
  bool oneThread;
  std::chrono::milliseconds pace;  // between the host's idle calls
};

// On one thread the test's thread is the host's GUI thread and the user types from another; on
// two, each editor has a host GUI thread of its own and the user types from the test's thread.
struct KeysAfterAClickThreadTest : ::testing::TestWithParam<Layout> {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    const auto bundle = BundleForTest(QUILLON_PLUGIN, WriteEntryProject(), folder.Path(), "E.so");
    for (int i = 0; i < 2; ++i) {
      Instance& in = instances[i];
      if (GetParam().oneThread) {
        OpenSideBySide(in, bundle, i, kWidth, kHeight);
        if (IsSkipped() || HasFatalFailure()) return;
        open[i] = true;
        continue;
      }
      ASSERT_TRUE(in.host.load(bundle)) << in.host.error();
      in.host.start();
      in.x = std::make_unique<X11TestHost>(kWidth, kHeight);
      if (!in.x->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
      in.x->MoveTo(i * kWidth, 0);
      threads[i] = std::make_unique<IdlingGuiThread>(in.host, GetParam().pace);
      threads[i]->OpenEditor(in.x->WindowHandle());
    }
    for (Instance& in : instances) {
      ASSERT_TRUE(Await([&] {
        in.entry = EntryRectIn(in.x->Grab(kWidth, kHeight));
        return in.entry.right > in.entry.left;
      })) << "no entry in the style's background";
    }
    Settle();
    for (Instance& in : instances) in.closedBox = EditorWindows(in).size();
  }
  void TearDown() override {
    for (int i = 0; i < 2; ++i)
      if (open[i]) instances[i].host.dispatch(vst2::effEditClose);
    for (auto& thread : threads)
      if (thread) thread->CloseEditor();
    for (auto& thread : threads)
      if (thread) thread->Wait();
  }
  // The host's pace: on one thread, both editors idled once, then the gap.
  void Pace() {
    if (GetParam().oneThread)
      for (int i = 0; i < 2; ++i)
        if (open[i]) instances[i].host.dispatch(vst2::effEditIdle);
    std::this_thread::sleep_for(GetParam().oneThread ? GetParam().pace : 5ms);
  }
  void Settle() {
    if (!GetParam().oneThread) {
      for (auto& thread : threads) thread->Settle();
      return;
    }
    for (int i = 0; i < 3; ++i) Pace();
  }
  // Waits, at the host's pace, until `done` holds (at most 5 s); answers whether it did.
  template <class Done>
  bool Await(Done done) {
    for (const auto until = Clock::now() + 5s; !done(); Pace())
      if (Clock::now() > until) return false;
    return true;
  }
  // The user's `input`, while the host idles at its pace.
  void Meanwhile(const std::function<void()>& input) {
    if (!GetParam().oneThread) return input();
    std::atomic<bool> done{false};
    std::thread user([&] {
      input();
      done = true;
    });
    while (!done) Pace();
    user.join();
  }
  bool BoxOpen(int i) { return EditorWindows(instances[i]).size() > instances[i].closedBox; }
  // A click into the entry, no double click with the one before (in either editor).
  void ClickInto(int i) {
    const auto since = Clock::now() - clicked;
    const auto doubleClick = std::chrono::milliseconds(kDoubleClickMs + 50);
    if (since < doubleClick) std::this_thread::sleep_for(doubleClick - since);
    ClickAt(instances[i], Middle(instances[i].entry));
    clicked = Clock::now();
  }
  // The entry's box open with the keys, `word` typed over all it held.
  void TypeInto(int i, const std::string& word) {
    EXPECT_TRUE(Await([&] { return BoxOpen(i) && HasKeys(instances[i]); }))
        << "the click opened no box with the keys";
    Meanwhile([&] {
      instances[0].x->TapChord({kCtrl}, XK_a);
      Type(*instances[0].x, word);
    });
    Settle();
  }

  TempFolder folder;
  Instance instances[2];
  bool open[2] = {false, false};
  std::unique_ptr<IdlingGuiThread> threads[2];
  Clock::time_point clicked{};
};

TEST_P(KeysAfterAClickThreadTest, KeysTypedRightAfterAClickNeverReachTheBoxLeft) {
  const std::string words[] = {"jk", "lm", "no", "pq", "rs", "tu", "wy", "ze"};
  std::string kept[2];
  Meanwhile([&] { ClickInto(0); });
  TypeInto(0, kept[0] = "ab");
  int round = 0;
  for (const auto delay : {0ms, 10ms, 20ms, 35ms, 50ms, 65ms, 80ms, 90ms}) {
    SCOPED_TRACE("keys " + std::to_string(delay.count()) + " ms after the click");
    const int to = 1 - round % 2, from = round % 2;
    const std::string& word = words[round++];
    Meanwhile([&] {
      const Clock::time_point start = Clock::now();
      ClickInto(to);
      // The keys come after the press on the server's clock too.
      instances[0].x->LetServerTimePass();
      std::this_thread::sleep_until(start + delay);
      instances[0].x->TapChord({kCtrl}, XK_a);
      Type(*instances[0].x, word);
    });
    EXPECT_TRUE(Await([&] { return !BoxOpen(from) && HasKeys(instances[to]); }))
        << "the click left the box open or gave the other no keys";
    Settle();
    EXPECT_TRUE(EntryShows(instances[from].x->Grab(kWidth, kHeight), instances[from].entry,
                           std::u16string(kept[from].begin(), kept[from].end())))
        << "the entry left keeps " << kept[from];
    // The clicked entry takes what is typed once its box has the keys.
    TypeInto(to, kept[to] = "v" + word);
  }
  Meanwhile([&] { instances[0].x->TapChord({}, XK_Tab); });
  Settle();
}

INSTANTIATE_TEST_SUITE_P(Hosts, KeysAfterAClickThreadTest,
                         ::testing::Values(Layout{true, 20ms}, Layout{true, 100ms},
                                           Layout{false, 20ms}, Layout{false, 100ms}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::string(info.param.oneThread ? "OneThread" : "TwoThreads") +
                                  "Idling" + std::to_string(info.param.pace.count()) + "ms";
                         });

}  // namespace keys_after_a_click_test
}  // namespace
}  // namespace quillon::test
