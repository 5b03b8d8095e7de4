// A panel text entry in a real editor, idled by the host's GUI thread and typed into with real
// keys, whose user's input-method server is a stand-in that dies in the middle of the editor's
// first exchange with it (tests/support/X11DyingInputMethodServer.h). Xlib frees memory twice,
// which ends the host, when a server dies after it answered the first question of an opening
// (its locales) and before the second (its transport). Our probe asks the same two questions on
// a connection of our own before the editor's connection opens the method: a server that dies
// right after it answered the probe's first question is never opened, the host lives on, and
// every key types without it, once.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/EntryProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11DyingInputMethodServer.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace input_method_dying {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::int32_t kWidth = 400, kHeight = 300;

// An editor open on an entry project, idled by this thread: the user clicks into its entry and
// types.
class TypingEditor {
 public:
  explicit TypingEditor(const std::filesystem::path& bundle) : x_(kWidth, kHeight) {
    if (!host_.load(bundle)) return;
    host_.start();
    if (host_.dispatch(vst2::effEditOpen, 0, 0, x_.WindowHandle()) != 1) return;
    open_ = true;
    IdleFor(milliseconds(100));
    entry_ = EntryRectIn(x_.Grab(kWidth, kHeight));
    x_.FocusHostWindow();
  }
  ~TypingEditor() {
    if (open_) host_.dispatch(vst2::effEditClose);
  }
  TypingEditor(const TypingEditor&) = delete;
  TypingEditor& operator=(const TypingEditor&) = delete;

  bool Ready() const { return open_ && entry_.right > entry_.left; }
  void IdleFor(Clock::duration span) {
    for (const auto until = Clock::now() + span; Clock::now() < until;) {
      host_.dispatch(vst2::effEditIdle);
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
  // The entry's edit box opened and its text selected: the next key replaces it. Two clicks
  // within the double-click time are a double click: this one comes later.
  void Edit() {
    IdleFor(lastClick_ + milliseconds(600) - Clock::now());
    lastClick_ = Clock::now();
    x_.MovePointer(reinterpret_cast<unsigned long>(x_.WindowHandle()),
                   (entry_.left + entry_.right) / 2, (entry_.top + entry_.bottom) / 2);
    x_.PressButton(1, true);
    x_.PressButton(1, false);
    IdleFor(milliseconds(150));
    x_.TapChord({XK_Control_L}, XK_a);
    IdleFor(milliseconds(100));
  }
  void Type(const std::string& letters) {
    for (const char letter : letters) {
      x_.TapKey(static_cast<unsigned long>(letter));
      IdleFor(milliseconds(60));
    }
  }
  // The whole text, as the user copies it out of the entry.
  std::string Copied() {
    Edit();
    x_.TapChord({XK_Control_L}, XK_c);
    IdleFor(milliseconds(400));
    return ReadSelection("CLIPBOARD", [&] { host_.dispatch(vst2::effEditIdle); });
  }

 private:
  InProcessHost host_;
  X11TestHost x_;
  bool open_ = false;
  platform::RECT entry_{};
  Clock::time_point lastClick_;
};

TEST(InputMethodDyingServerThreadTest, AServerDyingAfterAnsweringOurFirstQuestionEndsNoHost) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  if (!X11TestHost(1, 1).HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
  InFreshProcessWithin(120, [] {
    const TempFolder folder;
    const auto bundle =
        BundleForTest(QUILLON_PLUGIN, WriteEntryProject(), folder.Path(), "Dying.so");
    // Started before the editor's threads: its process is a copy of this one.
    X11DyingInputMethodServer server({.afterLocales = 1});
    std::string why;
    ASSERT_TRUE(server.Start(why)) << why;
    TypingEditor editor(bundle);
    ASSERT_TRUE(editor.Ready()) << "no editor with its entry";
    // The first key (the edit box's Ctrl+A) asks the server and it dies amid the answer; the
    // keys after it ask again.
    editor.Edit();
    editor.Type("xy");
    EXPECT_TRUE(server.Died(std::chrono::seconds(10))) << "the server was never asked";
    editor.IdleFor(milliseconds(1500));
    editor.Type("z");
    EXPECT_EQ(editor.Copied(), "xyz") << "every key once, without the server";
  });
}

// Figures, not a check (QUILLON_DYING_OPENINGS=N asks for them): of N openings, each by an
// editor in a process of its own, how many end the host, against a stand-in that dies right after
// it answered the opening's question for its locales (the probe asked it before), and against one
// that dies at a random time within 50 ms of answering the probe.
TEST(InputMethodDyingServerThreadTest, FiguresOfOpeningsAgainstAServerDyingAmidThem) {
  const char* asked = std::getenv("QUILLON_DYING_OPENINGS");
  if (!asked) GTEST_SKIP() << "figures only when QUILLON_DYING_OPENINGS asks for them";
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  const int openings = std::atoi(asked);
  const TempFolder folder;
  const auto bundle = BundleForTest(QUILLON_PLUGIN, WriteEntryProject(), folder.Path(), "Dying.so");
  std::mt19937 random(114);
  for (const bool atRandom : {false, true}) {
    int aborted = 0, lost = 0, other = 0;
    for (int i = 0; i < openings; ++i) {
      X11DyingInputMethodServer::Death death;
      if (atRandom)
        death.afterTransport = std::chrono::microseconds(random() % 50000);
      else
        death.afterLocales = 2;
      ForkedChild editor([&] {
        X11DyingInputMethodServer server(death);
        if (!server.Start(why)) std::_Exit(4);
        TypingEditor typing(bundle);
        if (!typing.Ready()) std::_Exit(4);
        typing.Edit();
        typing.Type("xyz");
        typing.IdleFor(milliseconds(1500));
        std::_Exit(typing.Copied() == "xyz" ? 0 : 3);
      });
      const std::optional<int> status = editor.Wait(std::chrono::seconds(60));
      if (status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGABRT)
        ++aborted;
      else if (status && WIFEXITED(*status) && WEXITSTATUS(*status) == 3)
        ++lost;
      else if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        ++other;
    }
    std::cout << (atRandom ? "dying 0-50 ms after the probe" : "dying after the opening's locales")
              << ": " << aborted << " of " << openings << " openings aborted, " << lost
              << " lost keys, " << other << " other ends\n";
  }
}

}  // namespace input_method_dying
}  // namespace
}  // namespace quillon::test
