// The X clipboard of our windows in a real X server (Xvfb when no display is given): windows of
// several threads, each on a connection of its own, copy and paste through the one clipboard at
// once, what they copied is another client's to read, and a clipboard whose last window went
// comes back with the next; the clipboard's thread finds an X server killed under it by itself,
// copies and pastes return at once, and its window and thread go without a wait. A paste from an
// owner that never answers holds no call, nor another window's copy. A selection sent in parts
// pastes whole, or its first part as large as the clipboard keeps when it is larger; one whose
// owner stops mid-way gives up as a silent owner does.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/Clipboard.h"
#include "platform/gui/Window.h"
#include "platform/gui/x11/X11Clipboard.h"
#include "platform/gui/x11/X11Connection.h"
#include "platform/gui/x11/X11TopLevel.h"
#include "platform/gui/x11/X11Window.h"
#include "platform/text/TextCodec.h"
#include "tests/support/LeaksIgnored.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/X11IncrementalOwner.h"
#include "tests/support/X11TestDisplay.h"

#if defined(__SANITIZE_THREAD__)
// Xlib's XPending, finding the connection lost, unlocks its display's lock once in its error path
// and once more on its way out (the exit handler returns, so that the process lives on); so does
// XSync when it is the call that meets the loss (the window's own pump once did, after the kill).
// That lock is Xlib's own, on a display nobody uses again; nothing else is suppressed.
extern "C" const char* __tsan_default_suppressions() { return "mutex:XPending\nmutex:XSync\n"; }
#endif

namespace quillon::test {
namespace {
namespace x11_clipboard_test {

using namespace platform;
using Clock = std::chrono::steady_clock;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

bool WithinSeconds(const std::function<bool()>& done) {
  for (const auto until = Clock::now() + std::chrono::seconds(10); Clock::now() < until;) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A window of ours on a connection of its own, as a panel window or a dialog has.
std::unique_ptr<X11Window> OwnWindow(WindowHandler& handler) {
  std::string why;
  std::unique_ptr<X11Window> window = OpenX11TopLevel(u"Clipboard", 20, 20, handler, why);
  EXPECT_NE(window, nullptr) << why;
  return window;
}

TEST(X11ClipboardThreadTest, WindowsOfSeveralThreadsCopyAndPasteThroughOneClipboardAtOnce) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  constexpr int kThreads = 4, kRounds = 40;
  std::atomic<int> strays{0};
  std::atomic<std::int64_t> slowestMs{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      WindowHandler handler;
      const std::unique_ptr<X11Window> window = OwnWindow(handler);
      if (!window) return;
      for (int round = 0; round < kRounds; ++round) {
        const ClipboardKind kind = round % 2 ? ClipboardKind::primary : ClipboardKind::clipboard;
        const Clock::time_point start = Clock::now();
        PutClipboardText(window.get(), kind, Wide("t" + std::to_string(t)));
        const std::u16string got = ClipboardText(window.get(), kind);
        slowestMs = std::max<std::int64_t>(slowestMs, MsSince(start));
        // Whoever copied last, it is one of ours, read from our own clipboard.
        if (got.size() != 2 || got[0] != u't' || got[1] < u'0' || got[1] >= u'0' + kThreads)
          ++strays;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(strays, 0);
  EXPECT_LT(slowestMs, X11Clipboard::kAnswerWaitMs) << "none waited out an answer";

  // Every window went, and the clipboard's thread with them: a new window's copy has a new one,
  // which another client reads.
  WindowHandler handler;
  const std::unique_ptr<X11Window> window = OwnWindow(handler);
  ASSERT_NE(window, nullptr);
  PutClipboardText(window.get(), ClipboardKind::clipboard, u"again");
  EXPECT_EQ(ReadSelection("CLIPBOARD", [] {}), "again");
  EXPECT_EQ(ClipboardText(window.get(), ClipboardKind::clipboard), u"again");
}

// A paste from an owner that never answers waits for no call: the window's pump takes up its
// give-up; meanwhile another window's paste and copy return at once, the copy another client's
// to read.
TEST(X11ClipboardThreadTest, APasteFromAnOwnerThatNeverAnswersHoldsNoCallNorAnotherWindowsCopy) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  // A call or pump that waits for no answer: one that waited out the owner (kAnswerWaitMs) would
  // take 700 ms. Below that, a busy two-core machine's margin; the sanitizers' builds run several
  // times slower than the build that ships.
  constexpr std::int64_t kBoundMs = kSanitizerBuild ? 400 : 250;
  WindowHandler handler;
  const std::unique_ptr<X11Window> pasting = OwnWindow(handler);
  const std::unique_ptr<X11Window> copying = OwnWindow(handler);
  ASSERT_TRUE(pasting && copying);
  const X11SelectionOwner hung("CLIPBOARD", "1", false);
  bool given = false;
  std::u16string pasted = u"?";
  const Clock::time_point asked = Clock::now();
  const std::shared_ptr<void> paste =
      PasteClipboardText(pasting.get(), ClipboardKind::clipboard, [&](std::u16string text) {
        given = true;
        pasted = std::move(text);
      });
  // Another window of the thread pastes at once (as one idle call may pump several): the two
  // share one short wait.
  bool secondGiven = false;
  const std::shared_ptr<void> second = PasteClipboardText(
      copying.get(), ClipboardKind::clipboard, [&](std::u16string) { secondGiven = true; });
  EXPECT_LT(MsSince(asked), kBoundMs);
  EXPECT_NE(paste, nullptr);
  EXPECT_FALSE(given || secondGiven);

  const Clock::time_point copied = Clock::now();
  PutClipboardText(copying.get(), ClipboardKind::primary, u"copied");
  EXPECT_LT(MsSince(copied), kBoundMs) << "the copy waited for the paste's answer";
  EXPECT_EQ(ReadSelection("PRIMARY", [] {}), "copied");

  std::int64_t slowestPumpMs = 0;
  EXPECT_TRUE(WithinSeconds([&] {
    for (X11Window* window : {pasting.get(), copying.get()}) {
      const Clock::time_point start = Clock::now();
      window->Connection()->Pump();
      slowestPumpMs = std::max(slowestPumpMs, MsSince(start));
    }
    return given && secondGiven;
  }));
  // Both gave up at the first's answer wait, not the second after a wait of its own.
  EXPECT_LT(MsSince(asked), 2 * X11Clipboard::kAnswerWaitMs) << "the pastes shared one wait";
  EXPECT_GE(MsSince(asked), X11Clipboard::kAnswerWaitMs);
  EXPECT_EQ(pasted, u"");
  EXPECT_LT(slowestPumpMs, kBoundMs);
}

// Text of `size` bytes of UTF-8, with characters of one to four bytes, so that parts split them.
std::string LargeText(std::size_t size) {
  const std::string pattern = "line \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5 ";
  std::string text;
  text.reserve(size + pattern.size());
  for (int line = 0; text.size() < size; ++line) text += pattern + std::to_string(line) + '\n';
  text.resize(size);
  return text;
}

TEST(X11ClipboardThreadTest, ASelectionSentInPartsPastesWholeOrAsMuchAsTheClipboardKeeps) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  WindowHandler handler;
  const std::unique_ptr<X11Window> window = OwnWindow(handler);
  ASSERT_NE(window, nullptr);
  struct Case {
    std::size_t size;
    std::size_t partBytes;
    int stallAfter;
  };
  for (const Case c :
       {Case{1 << 20, 65000, -1}, Case{3 << 20, 256000, -1}, Case{1 << 20, 65000, 3}}) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes in parts of " + std::to_string(c.partBytes) +
                 ", stalled after " + std::to_string(c.stallAfter));
    const std::string text = LargeText(c.size);
    const X11IncrementalOwner owner("CLIPBOARD", text, c.partBytes, c.stallAfter);
    const Clock::time_point asked = Clock::now();
    const std::u16string got = ClipboardText(window.get(), ClipboardKind::clipboard);
    const std::int64_t ms = MsSince(asked);
    std::cout << got.size() << " characters after " << ms << " ms\n";
    if (c.stallAfter >= 0) {
      EXPECT_EQ(got, u"") << "a transfer cut short pastes nothing";
      // Given up an answer wait after the last part, not at the whole transfer's bound (2 s).
      EXPECT_GE(ms, X11Clipboard::kAnswerWaitMs);
      EXPECT_LT(ms, 1500);
      continue;
    }
    if (c.size <= X11Clipboard::kKeptBytes) {
      EXPECT_TRUE(got == Utf8ToUtf16(text)) << "the whole text";
    } else {
      // More than any box holds, from the start.
      const std::u16string whole = Utf8ToUtf16(text);
      EXPECT_GT(got.size(), 100000u);
      EXPECT_TRUE(whole.starts_with(got.substr(0, got.size() - 1)));
    }
    EXPECT_LT(ms, X11Clipboard::kTransferWaitMs) << "the transfer's own bound";
    // The owner finished: every part was read, beyond those kept too.
    EXPECT_TRUE(WithinSeconds([&] { return owner.Finished() == 1; }));
  }
  // The clipboard pastes on as before.
  const X11SelectionOwner after("CLIPBOARD", "after");
  EXPECT_EQ(ClipboardText(window.get(), ClipboardKind::clipboard), u"after");
}

TEST(X11ClipboardThreadTest, AServerKilledUnderTheClipboardLeavesCopiesAndPastesReturningAtOnce) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
  // What Xlib holds for a lost connection can never be freed: its display cannot be closed.
  [[maybe_unused]] const LeaksIgnored lostConnections;
  const std::string display = std::getenv("DISPLAY");
  {
    OwnXServer doomed;
    ASSERT_TRUE(doomed.Start(why)) << why;
    WindowHandler handler;
    std::unique_ptr<X11Window> window = OwnWindow(handler);
    ASSERT_NE(window, nullptr);
    PutClipboardText(window.get(), ClipboardKind::clipboard, u"kept");
    EXPECT_EQ(ReadSelection("CLIPBOARD", [] {}), "kept");
    // The clipboard the window copied into, serving from its thread.
    std::shared_ptr<X11Clipboard> clipboard =
        X11Clipboard::For(DisplayString(window->Connection()->Display()));
    doomed.Kill();
    // Its thread finds the server gone by itself, with no copy or paste asking.
    EXPECT_TRUE(WithinSeconds([&] { return clipboard->Lost(); }));
    const Clock::time_point start = Clock::now();
    PutClipboardText(window.get(), ClipboardKind::primary, u"after");
    EXPECT_EQ(ClipboardText(window.get(), ClipboardKind::clipboard), u"");
    // Neither waited for the gone server's answer (kAnswerWaitMs each).
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_TRUE(WithinSeconds([&] {
      window->Connection()->Pump();
      return window->Connection()->Lost();
    }));
    // The last holders go: the clipboard's thread is joined, its connection closed.
    window.reset();
    clipboard.reset();
  }
  setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace x11_clipboard_test
}  // namespace
}  // namespace quillon::test
