// A panel text entry in a real editor, idled by the host's GUI thread and typed into with real
// keys, whose user's input-method server is a stand-in that dies in the middle of the editor's
// first exchange with it (tests/support/X11DyingInputMethodServer.h), each editor in a process
// of its own. Xlib frees memory twice, which ends the host, when a server dies after it answered
// the first question of an opening (its locales) and before the second (its transport): a server
// that dies right after our probe's first question, right after the opening's, or at a random
// moment soon after answering the probe ends no host, no call waits past its bound, and every
// key lands once, typed without the server.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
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
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11DyingInputMethodServer.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace input_method_dying {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::int32_t kWidth = 400, kHeight = 300;
// A call that opens a server's method waits for it a second and a half. Here only its end is
// checked: on two busy cores the end of that wait was seen up to 1.6 s late (the silent server's
// tests hold the bound itself).
constexpr std::int64_t kOpeningCallBoundMs = kSanitizerBuild ? 5000 : 4000;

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
      const Clock::time_point start = Clock::now();
      host_.dispatch(vst2::effEditIdle);
      longest_ = std::max(longest_, Clock::now() - start);
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
  // The longest idle call so far.
  std::int64_t LongestMs() const {
    return std::chrono::duration_cast<milliseconds>(longest_).count();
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
  // The whole text, as the user copies it out of the entry, read once the copy took the
  // clipboard (the editors before, each in a process of its own, took their copies with them).
  std::string Copied() {
    Edit();
    x_.TapChord({XK_Control_L}, XK_c);
    const auto idle = [&] { IdleFor(milliseconds(20)); };
    return AwaitSelectionOwner("CLIPBOARD", idle) ? ReadSelection("CLIPBOARD", idle) : "";
  }

 private:
  InProcessHost host_;
  X11TestHost x_;
  bool open_ = false;
  platform::RECT entry_{};
  Clock::time_point lastClick_;
  Clock::duration longest_{};
};

// An editor, in a process of its own, typed into once a stand-in dying at `death` is the user's
// server: the process's exit status, 0 when every key landed once within the bound on a call.
int TypedThroughADyingServer(const std::filesystem::path& bundle,
                             X11DyingInputMethodServer::Death death) {
  std::string why;
  X11DyingInputMethodServer server(death);
  if (!server.Start(why)) return 4;
  TypingEditor editor(bundle);
  if (!editor.Ready()) return 4;
  editor.Edit();
  editor.Type("xy");
  editor.IdleFor(milliseconds(1500));
  editor.Type("z");
  const std::string copied = editor.Copied();
  std::cerr << "typed " << copied << ", longest idle call " << editor.LongestMs() << " ms\n";
  return copied != "xyz" ? 3 : editor.LongestMs() > kOpeningCallBoundMs ? 5 : 0;
}

// Each opening in a process of its own: the fault ends it.
TEST(InputMethodDyingServerThreadTest, AServerDyingAmidAnOpeningEndsNoHostAndEveryKeyLands) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  if (!X11TestHost(1, 1).HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
  struct Case {
    const char* death;
    X11DyingInputMethodServer::Death at;
    int openings;
  };
  // Right after our probe's question for its locales, so that the probe finds no server; right
  // after the opening's (the probe asked first), before Xlib asks its transport (old: 19 of 40
  // such openings ended the host); at a random moment within 50 ms of answering the probe (old:
  // 2 of 40).
  const Case cases[] = {{"after the probe's locales", {.afterLocales = 1}, 1},
                        {"after the opening's locales", {.afterLocales = 2}, 6},
                        {"0-50 ms after the probe", {}, 3}};
  InFreshProcessWithin(300, [&] {
    const TempFolder folder;
    const auto bundle =
        BundleForTest(QUILLON_PLUGIN, WriteEntryProject(), folder.Path(), "Dying.so");
    std::mt19937 random(114);
    for (const Case& c : cases)
      for (int i = 0; i < c.openings; ++i) {
        X11DyingInputMethodServer::Death death = c.at;
        if (!death.afterLocales) death.afterTransport = std::chrono::microseconds(random() % 50000);
        // This process stays single-threaded: each editor's is a fresh copy.
        ForkedChild editor([&] { std::_Exit(TypedThroughADyingServer(bundle, death)); });
        const std::optional<int> status = editor.Wait(std::chrono::seconds(60));
        // Said on the error output too: a fresh process's failures show only there.
        const std::string ended =
            !status                     ? "never ended"
            : WIFSIGNALED(*status)      ? "ended by signal " + std::to_string(WTERMSIG(*status))
            : WEXITSTATUS(*status) == 3 ? "lost or doubled keys"
            : WEXITSTATUS(*status) == 4 ? "had no editor or server"
            : WEXITSTATUS(*status) == 5 ? "held a call past its bound"
            : WEXITSTATUS(*status) != 0 ? "exited with " + std::to_string(WEXITSTATUS(*status))
                                        : "";
        if (!ended.empty()) std::cerr << "dying " << c.death << ": the host " << ended << '\n';
        EXPECT_EQ(ended, "") << "the host";
      }
  });
}

}  // namespace input_method_dying
}  // namespace
}  // namespace quillon::test
