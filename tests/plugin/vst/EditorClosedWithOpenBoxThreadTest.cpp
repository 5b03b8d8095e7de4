// An editor closed while an edit box of its panel is open and typed into, through quillon.so with
// real keys (XTest): the "Text Entry" control's box (a patch parameter the chunk carries) and a
// multi-line text entry's in-place box. However the editor goes (the host's editor close, the
// host destroying its window first, the instance closed with its editor open) and whether the
// editor runs on the host's one thread or on a GUI thread of its own beside the thread that saves
// and closes: what was typed is kept, in the chunk saved right after the editor's close and in
// the box when the editor opens again. Also when the keys still wait, as the editor closes, for
// another editor of ours open beside it to have read the input before them.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <ostream>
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
namespace editor_closed_with_open_box_test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWidth = 400, kHeight = 300;
constexpr unsigned long kCtrl = XK_Control_L;
constexpr int kRounds = 3;

enum class Box { textControl, multiLineEntry };
enum class Threads { one, two };
enum class Close { editorClose, windowDestroyedFirst, instanceClose };

struct Case {
  const char* name;
  Box box;
  Threads threads;
  Close close;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

platform::POINT Middle(const platform::RECT& r) {
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

template <class Done, class Idle>
bool Await(Done done, Idle idle) {
  for (const auto until = Clock::now() + 5s; !done(); idle())
    if (Clock::now() > until) return false;
  return true;
}

bool Holds(const std::vector<std::uint8_t>& chunk, const std::string& word) {
  const std::u16string wide(word.begin(), word.end());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(wide.data());
  return std::search(chunk.begin(), chunk.end(), bytes, bytes + wide.size() * 2) != chunk.end();
}

// One instance whose editor runs on the test's thread (as on a host's one thread) or on a GUI
// thread of its own, while the test's thread saves and closes.
struct Instance : SideBySideEditor {
  std::unique_ptr<IdlingGuiThread> gui;
  platform::RECT entry{};
  // Another instance whose editor the host idles on the same thread, or null.
  Instance* beside = nullptr;

  void OnEditorThread(const std::function<void()>& call) {
    if (gui)
      gui->Run(call);
    else
      call();
  }
  // Idle calls enough for the events the server sent before this call to have been read.
  void Settle() {
    if (gui) return gui->Settle();
    for (int i = 0; i < 4; ++i) {
      host.dispatch(vst2::effEditIdle);
      if (beside) beside->host.dispatch(vst2::effEditIdle);
      std::this_thread::sleep_for(5ms);
    }
  }
  // The editor opened in a host window, the `index`th from the screen's left.
  void Open(int index = 0) {
    x = std::make_unique<X11TestHost>(kWidth, kHeight);
    if (!x->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
    x->MoveTo(index * kWidth, 0);
    if (gui)
      gui->OpenEditor(x->WindowHandle());
    else
      EXPECT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, x->WindowHandle()), 1);
    ASSERT_TRUE(Await(
        [&] {
          entry = EntryRectIn(x->Grab(kWidth, kHeight));
          return entry.right > entry.left;
        },
        [&] { Settle(); }))
        << "no entry in the style's background";
  }
  void CloseEditor() {
    if (!gui) return void(host.dispatch(vst2::effEditClose));
    gui->CloseEditor();
    gui->Wait();
  }
  void Keys(const std::vector<unsigned long>& keysyms, const std::vector<unsigned long>& held) {
    for (const unsigned long keysym : keysyms) {
      x->TapChord(held, keysym);
      Settle();
    }
  }
  // A click into the box, which then has the keys.
  void OpenBox(Box box) {
    // No double click with the press before.
    std::this_thread::sleep_for(std::chrono::milliseconds(kDoubleClickMs));
    ClickAt(*this, Middle(box == Box::textControl ? kTextControlAt : entry));
    Settle();
    ASSERT_TRUE(Await([&] { return HasKeys(*this); }, [&] { Settle(); }))
        << "the click gave the box no keys";
  }
  void TypeOver(const std::string& word) {
    Keys({XK_a}, {kCtrl});
    for (const char c : word) Keys({static_cast<unsigned long>(c)}, {});
  }
  // What the box holds, as another program reads it once copied: the clipboard is another
  // program's until the copy (keys may wait for another editor to read its input first).
  std::string Copied() {
    const X11SelectionOwner before("CLIPBOARD", "-");
    Keys({XK_a, XK_c}, {kCtrl});
    std::string text;
    Await([&] { return (text = ReadSelection("CLIPBOARD", [&] { Settle(); })) != "-"; },
          [&] { Settle(); });
    return text;
  }
};

class EditorClosedWithOpenBoxThreadTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    bundle = BundleForTest(QUILLON_PLUGIN, WriteEntriesProject(), folder.Path(), "Boxes.so");
  }
  TempFolder folder;
  std::filesystem::path bundle;
};

TEST_P(EditorClosedWithOpenBoxThreadTest, WhatWasTypedIsKept) {
  const Case c = GetParam();
  // The multi-line entry edits a number's text.
  const std::string words[kRounds] = {"12", "345", "6789"};
  int inChunk = 0, reopened = 0;
  for (const std::string& word : words) {
    SCOPED_TRACE("typed " + word);
    Instance in;
    ASSERT_TRUE(in.host.load(bundle)) << in.host.error();
    in.host.start();
    if (c.threads == Threads::two) in.gui = std::make_unique<IdlingGuiThread>(in.host, 20ms);
    in.Open();
    if (IsSkipped() || HasFatalFailure()) return;
    in.OpenBox(c.box);
    if (HasFatalFailure()) return;
    in.TypeOver(word);
    if (c.close == Close::instanceClose) {
      // The host never closes the editor; it closes the instance on its own thread meanwhile.
      if (in.gui) in.gui->Run([&] { in.host.dispatch(vst2::effEditIdle); });
      in.gui.reset();
      in.host.close();
      continue;
    }
    if (c.close == Close::windowDestroyedFirst) in.x->DestroyWindow();
    in.CloseEditor();
    // Saved on the test's thread, between the editor's close and the instance's.
    inChunk += Holds(in.host.getChunk(ChunkKind::program), word);
    in.Open();
    if (HasFatalFailure()) return;
    in.OpenBox(c.box);
    if (HasFatalFailure()) return;
    reopened += in.Copied() == word;
    in.Keys({XK_Tab}, {});
    in.CloseEditor();
  }
  if (c.close == Close::instanceClose) return;
  if (c.box == Box::textControl) {
    EXPECT_EQ(inChunk, kRounds) << "rounds whose chunk holds it";
  }
  EXPECT_EQ(reopened, kRounds) << "rounds whose box shows it when the editor opens again";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EditorClosedWithOpenBoxThreadTest,
    ::testing::Values(
        Case{"TextControlOneThread", Box::textControl, Threads::one, Close::editorClose},
        Case{"TextControlTwoThreads", Box::textControl, Threads::two, Close::editorClose},
        Case{"MultiLineOneThread", Box::multiLineEntry, Threads::one, Close::editorClose},
        Case{"MultiLineTwoThreads", Box::multiLineEntry, Threads::two, Close::editorClose},
        Case{"TextControlWindowDestroyedFirst", Box::textControl, Threads::two,
             Close::windowDestroyedFirst},
        Case{"MultiLineWindowDestroyedFirst", Box::multiLineEntry, Threads::one,
             Close::windowDestroyedFirst},
        Case{"TextControlInstanceClosedOneThread", Box::textControl, Threads::one,
             Close::instanceClose},
        Case{"MultiLineInstanceClosedTwoThreads", Box::multiLineEntry, Threads::two,
             Close::instanceClose}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Two instances with their editors open side by side: B's on the test's thread with A's (a host's
// one GUI thread) or on a GUI thread of its own, which a call of the host's keeps busy meanwhile.
// The word typed into A's box waits on A's connection until B has read the input sent before it;
// A's editor closes right then.
class KeysWaitingWhenTheEditorClosesThreadTest : public EditorClosedWithOpenBoxThreadTest {};

TEST_P(KeysWaitingWhenTheEditorClosesThreadTest, AreKeptOnce) {
  const Case c = GetParam();
  Instance a, b;
  for (Instance* in : {&a, &b}) {
    ASSERT_TRUE(in->host.load(bundle)) << in->host.error();
    in->host.start();
  }
  if (c.threads == Threads::two)
    b.gui = std::make_unique<IdlingGuiThread>(b.host, 20ms);
  else
    a.beside = &b;
  b.Open(1);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::string words[kRounds] = {"jk", "lmn", "pqrs"};
  int inChunk = 0, reopened = 0;
  for (const std::string& word : words) {
    SCOPED_TRACE("typed " + word);
    a.Open();
    if (HasFatalFailure()) return;
    a.OpenBox(c.box);
    if (HasFatalFailure()) return;
    // B idled last just before the keys, or its thread busy from then on.
    std::promise<void> busy;
    if (b.gui)
      b.gui->Start([done = busy.get_future().share()] { done.wait(); });
    else
      b.host.dispatch(vst2::effEditIdle);
    a.x->TapChord({kCtrl}, XK_a);
    for (const char c : word) a.x->TapChord({}, static_cast<unsigned long>(c));
    // A reads the keys, which wait for B; its editor closes.
    for (int i = 0; i < 3; ++i) a.host.dispatch(vst2::effEditIdle);
    a.CloseEditor();
    busy.set_value();
    if (b.gui) b.gui->Wait();
    inChunk += Holds(a.host.getChunk(ChunkKind::program), word);
    a.Open();
    if (HasFatalFailure()) return;
    a.OpenBox(c.box);
    if (HasFatalFailure()) return;
    reopened += a.Copied() == word;
    a.Keys({XK_Tab}, {});
    a.CloseEditor();
  }
  b.CloseEditor();
  EXPECT_EQ(inChunk, kRounds) << "rounds whose chunk holds it";
  EXPECT_EQ(reopened, kRounds) << "rounds whose box shows it, once, when the editor opens again";
}

INSTANTIATE_TEST_SUITE_P(
    Editors, KeysWaitingWhenTheEditorClosesThreadTest,
    ::testing::Values(Case{"BesideOnOneThread", Box::textControl, Threads::one, Close::editorClose},
                      Case{"BesideOnABusyThread", Box::textControl, Threads::two,
                           Close::editorClose}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace editor_closed_with_open_box_test
}  // namespace
}  // namespace quillon::test
