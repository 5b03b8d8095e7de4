// Two instances of one bundle, side by side, each with a panel text entry, idled by the host's one
// GUI thread, typed into with real keys (XTest) through a real input-method server. Through
// fcitx5, which answers each key later as a new event after a round trip, twenty letters typed
// into the first instance's entry at 10 and 20 keys a second, with idle calls every 40 and 20 ms,
// then a click into the second's entry: each letter shows in the first, in order, by idle calls
// alone, and none reaches the second. A server that stops or dies while a key waits for its
// answer (uim, which answers within the client's exchange, and fcitx5), also at a random moment
// while the user types: no idle call waits long for it, a save on another thread goes on at once,
// and what is typed after it lands. The same for a server stopped when the first key comes and
// killed while stopped, and for one that answers a connection's first requests and then nothing;
// a server killed and started again while the editor is open holds no call past its bound as the
// next typing opens the new one, nor a save, and every letter lands once.
// An editor closed while its server is stopped holds no save on another thread. A server stopped for several
// lengths while a key waits, or 0.9 s of every second while the user types, or stopped and then
// killed with keys it took unanswered: every letter lands once and in order, and no idle call
// waits for it longer than its one bound. A server stopped for good while the user types is given
// up after a few keys: the letters after them type at once, and every letter lands once.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui/controls/ControlCore.h"
#include "platform/text/TextCodec.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/EntryProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11InputMethodServer.h"
#include "tests/support/X11SilentInputMethodServer.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace input_method_keys {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using Kind = X11InputMethodServer::Kind;

constexpr std::int32_t kWidth = 400, kHeight = 300;
constexpr std::u16string_view kLetters = u"abcdefghijklmnopqrst";
// From the key to the screen: the server's answer, which is given a second (a key that waits
// longer types without it), and an idle call or two, with a margin for a loaded machine, where the
// server's pace is the scheduler's. A letter held until later input comes never shows.
constexpr std::int64_t kShownBoundMs = kSanitizerBuild ? 2500 : 1600;
// No host call waits long for a server that does not answer; a save waits for none: the fault is
// a save held while the host's thread waits the server's one-second bound, and a loaded two-core
// machine may hold the saving thread a few hundred milliseconds.
constexpr std::int64_t kCallBoundMs = kSanitizerBuild ? 3000 : 2000;
constexpr std::int64_t kSaveBoundMs = kSanitizerBuild ? 900 : 700;
// A wait on a server that does not answer ends after a second: no call or close waits longer.
constexpr std::int64_t kOneWaitBoundMs = kSanitizerBuild ? 2500 : 1600;
// A host call waits for a server a second in all, however many of its events wait.
constexpr std::int64_t kCallWaitsOnceMs = kSanitizerBuild ? 2500 : 1500;
// A call that waits for no server: the time a loaded two-core machine may take to handle a key.
constexpr std::int64_t kShortCallMs = kSanitizerBuild ? 400 : 250;
// A server late without a sign of life for 5 s is given up: keys held a call's bound each, with
// a margin for a loaded machine.
constexpr std::size_t kLettersHeldAtMost = 8;
// A call that waited for a stopped server took its wait, over 800 ms; one that did not is far
// shorter, but on a loaded two-core machine may take some hundreds.
constexpr std::int64_t kWaitedForNoServerMs = 700;

std::int64_t Ms(Clock::duration d) { return std::chrono::duration_cast<milliseconds>(d).count(); }

const char* Name(Kind kind) { return kind == Kind::kUim ? "uim" : "fcitx5"; }

// Ends the process when the host's thread is still held after 20 s: a call that never returns.
class HangWatch {
 public:
  HangWatch()
      : watch_([this] {
          std::unique_lock lock(mutex_);
          if (!done_.wait_for(lock, std::chrono::seconds(20), [this] { return over_; })) {
            std::cerr << "a host call waits for the input method without end\n";
            std::abort();
          }
        }) {}
  ~HangWatch() {
    {
      const std::lock_guard lock(mutex_);
      over_ = true;
    }
    done_.notify_all();
    watch_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool over_ = false;
  std::thread watch_;
};

struct InputMethodKeysTest : ::testing::Test {
  struct Instance {
    InProcessHost host;
    std::optional<X11TestHost> x;
    platform::RECT entry{};
  };

  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    const auto bundle =
        BundleForTest(QUILLON_PLUGIN, WriteEntryProject(), folder.Path(), "Keys.so");
    for (int i = 0; i < 2; ++i) {
      Instance& in = instances[i];
      in.x.emplace(kWidth, kHeight);
      if (!in.x->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
      in.x->MoveTo(i * kWidth, 0);  // side by side: a click lands where it is aimed
      ASSERT_TRUE(in.host.load(bundle)) << in.host.error();
      in.host.start();
      ASSERT_EQ(in.host.dispatch(vst2::effEditOpen, 0, 0, in.x->WindowHandle()), 1);
    }
    for (int i = 0; i < 4; ++i) Idle();
    for (Instance& in : instances) {
      in.entry = EntryRectIn(in.x->Grab(kWidth, kHeight));
      ASSERT_GT(in.entry.right, in.entry.left) << "no entry in the style's background";
    }
    instances[0].x->FocusHostWindow();
  }
  void TearDown() override {
    for (Instance& in : instances)
      if (in.x) in.host.dispatch(vst2::effEditClose);
  }
  // Starts the server; false (the test skips) when it cannot run here.
  bool Serve(Kind kind) {
    server.emplace(kind);
    std::string why;
    if (server->Start(why)) return true;
    skipped = why;
    return false;
  }
  // One idle call of each instance, as the host's GUI thread makes them; the longest is kept.
  void Idle() {
    for (Instance& in : instances) {
      const Clock::time_point start = Clock::now();
      in.host.dispatch(vst2::effEditIdle);
      longest = std::max(longest, Clock::now() - start);
    }
  }
  void IdleFor(Clock::duration span, milliseconds every = milliseconds(20)) {
    for (const auto until = Clock::now() + span; Clock::now() < until;) {
      Idle();
      std::this_thread::sleep_for(every);
    }
  }
  // The user's click into an instance's entry (its edit box opens), not idled.
  void Click(int i) {
    lastClick = Clock::now();
    Instance& in = instances[i];
    in.x->MovePointer(reinterpret_cast<unsigned long>(in.x->WindowHandle()),
                      (in.entry.left + in.entry.right) / 2, (in.entry.top + in.entry.bottom) / 2);
    in.x->PressButton(1, true);
    in.x->PressButton(1, false);
  }
  // The entry's edit box opened and its text selected: the next key replaces it. Two clicks
  // within the double-click time are a double click, wherever they land: this one comes later.
  void Edit(int i) {
    IdleFor(lastClick + milliseconds(600) - Clock::now());
    Click(i);
    IdleFor(milliseconds(150));
    instances[i].x->TapChord({XK_Control_L}, XK_a);
    IdleFor(milliseconds(100));
  }
  platform::Surface Screen(int i) { return instances[i].x->Grab(kWidth, kHeight); }
  // Letters typed into the first instance's entry, idled between them.
  void Type(std::u16string_view letters, milliseconds every = milliseconds(60)) {
    for (const char16_t letter : letters) {
      instances[0].x->TapKey(letter);
      IdleFor(every);
    }
  }
  void TypeXyz() { Type(u"xyz"); }
  // The first's whole text, as the user copies it out of its entry.
  std::string Copied() {
    Edit(0);
    instances[0].x->TapChord({XK_Control_L}, XK_c);
    IdleFor(milliseconds(400));
    return ReadSelection("CLIPBOARD", [&] { Idle(); });
  }
  // The last letters of the first `typed`, as many as the entry's width shows whole.
  static std::u16string_view Tail(std::size_t typed) {
    const std::size_t shown = std::min<std::size_t>(typed, 3);
    return kLetters.substr(typed - shown, shown);
  }
  // Whether the instance's entry shows `text`, edited or committed.
  bool ShowsText(const platform::Surface& screen, int i, std::u16string_view text) {
    const platform::RECT& area = instances[i].entry;
    return EntryShows(screen, area, text) ||
           EntryShows(screen, area, text, platform::controls::kTextColour,
                      platform::controls::kWindowColour);
  }
  // A save on another thread: the longest of both instances' chunk calls.
  Clock::duration Save() {
    Clock::duration slowest{};
    for (Instance& in : instances) {
      const Clock::time_point start = Clock::now();
      EXPECT_FALSE(in.host.getChunk(ChunkKind::bank).empty());
      slowest = std::max(slowest, Clock::now() - start);
    }
    return slowest;
  }

  TempFolder folder;
  Instance instances[2];
  std::optional<X11InputMethodServer> server;
  std::string skipped;
  Clock::duration longest{};
  Clock::time_point lastClick;
};

TEST_F(InputMethodKeysTest, KeysThroughAServerShowInTheirEntryInOrderAndAClickTakesNone) {
  if (!Serve(Kind::kFcitx)) GTEST_SKIP() << skipped;
  struct Pace {
    int idleMs;
    int keysPerSecond;
  };
  for (const Pace pace : {Pace{40, 10}, Pace{20, 20}}) {
    SCOPED_TRACE(testing::Message() << "idle every " << pace.idleMs << " ms, " << pace.keysPerSecond
                                    << " keys a second");
    Edit(0);
    instances[0].x->TapKey(XK_BackSpace);
    IdleFor(milliseconds(100));
    const milliseconds period(1000 / pace.keysPerSecond);
    std::vector<Clock::time_point> typed, shown;
    Clock::time_point nextIdle = Clock::now(), clickAt{};
    const Clock::time_point first = nextIdle + milliseconds(30);
    for (;;) {
      const Clock::time_point now = Clock::now();
      if (typed.size() < kLetters.size() && now >= first + typed.size() * period) {
        instances[0].x->TapKey(kLetters[typed.size()]);
        typed.push_back(now);
      }
      // The click into the other instance 0.3 s after the last key at the soonest, once every
      // letter showed or the server's bound on an answer has passed.
      if (typed.size() == kLetters.size() && clickAt == Clock::time_point{} &&
          now >= typed.back() + milliseconds(300) &&
          (shown.size() == kLetters.size() || now >= typed.back() + milliseconds(kShownBoundMs))) {
        Click(1);
        clickAt = now;
      }
      if (now >= nextIdle) {
        Idle();
        nextIdle += milliseconds(pace.idleMs);
        if (clickAt == Clock::time_point{}) {
          const platform::Surface screen = Screen(0);
          // The latest letter that shows, at the end of the text, and those before it.
          for (std::size_t m = typed.size(); m > shown.size(); --m)
            if (ShowsText(screen, 0, Tail(m))) {
              shown.resize(m, Clock::now());
              break;
            }
        }
      }
      if (clickAt != Clock::time_point{} && now >= clickAt + milliseconds(500)) break;
      std::this_thread::sleep_for(milliseconds(2));
    }
    EXPECT_EQ(shown.size(), kLetters.size()) << "letters shown before the click";
    std::int64_t slowest = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
      slowest = std::max(slowest, Ms(shown[i] - typed[i]));
    EXPECT_LE(slowest, kShownBoundMs) << "the slowest letter to show, ms";
    const platform::Surface other = Screen(1);
    for (const char16_t letter : kLetters)
      EXPECT_FALSE(ShowsText(other, 1, std::u16string_view(&letter, 1)))
          << platform::Utf16ToUtf8(std::u16string(1, letter)) << " in the second";
    EXPECT_EQ(Copied(), platform::Utf16ToUtf8(kLetters)) << "every letter, in order, in the first";
    Click(1);
    IdleFor(milliseconds(100));
    instances[0].x->FocusHostWindow();
  }
}

// The server's death on a thread of its own, a save on another.
using InputMethodServerDeathThreadTest = InputMethodKeysTest;

TEST_F(InputMethodServerDeathThreadTest, AServerDyingBeforeItAnswersHoldsNoHostCallNorASave) {
  std::mt19937 random(95);
  for (const Kind kind : {Kind::kUim, Kind::kFcitx}) {
    // Round 0: the server stops with a key sent, and is killed while that key waits; round 1:
    // killed at a random moment while the user types.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(testing::Message() << Name(kind) << ", round " << round);
      if (!Serve(kind)) GTEST_SKIP() << skipped;
      Edit(0);
      instances[0].x->TapKey(XK_a);
      instances[0].x->TapKey(XK_b);
      IdleFor(milliseconds(200));
      const HangWatch watch;
      longest = {};
      std::atomic<bool> killed{false};
      Clock::duration save{};
      std::thread killer([&, delay = milliseconds(round == 0 ? 150 : random() % 400)] {
        std::this_thread::sleep_for(delay);
        server->Kill();
        killed = true;
        save = Save();
      });
      if (round == 0) {
        server->Stop();
        instances[0].x->TapKey(XK_c);
      } else {
        for (const unsigned long key : {XK_c, XK_d, XK_e, XK_f, XK_g, XK_h, XK_i, XK_j}) {
          instances[0].x->TapKey(key);
          IdleFor(milliseconds(50));
        }
      }
      while (!killed) IdleFor(milliseconds(20));
      killer.join();
      IdleFor(milliseconds(200));
      EXPECT_LE(Ms(longest), kCallBoundMs) << "the longest idle call, ms";
      EXPECT_LE(Ms(save), kSaveBoundMs) << "the save, ms";
      TypeXyz();
      IdleFor(milliseconds(200));
      EXPECT_TRUE(ShowsText(Screen(0), 0, u"xyz")) << "typed after the server went";
      instances[1].x->FocusHostWindow();
      IdleFor(milliseconds(100));
    }
  }
}

// A save on another thread, over and over while it lives: the longest.
class Saver {
 public:
  explicit Saver(const std::function<Clock::duration()>& save)
      : thread_([this, save] {
          while (!stop_) {
            longest_ = std::max(longest_, save());
            std::this_thread::sleep_for(milliseconds(20));
          }
        }) {}
  // Stops; the longest save.
  std::int64_t LongestMs() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return Ms(longest_);
  }
  ~Saver() { LongestMs(); }

 private:
  std::atomic<bool> stop_{false};
  Clock::duration longest_{};
  std::thread thread_;
};

TEST_F(InputMethodServerDeathThreadTest, AServerKilledAndStartedAgainHoldsNoHostCallNorASave) {
  for (const Kind kind : {Kind::kUim, Kind::kFcitx}) {
    if (!Serve(kind)) GTEST_SKIP() << skipped;
    Edit(0);
    Type(u"q");
    IdleFor(milliseconds(200));
    // Killed and started again while the editor is open, as an update or a new login does; the
    // next typing opens the new server's method.
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << Name(kind) << ", restart " << round);
      const HangWatch watch;
      server->Kill();
      IdleFor(milliseconds(100));
      if (!Serve(kind)) GTEST_SKIP() << skipped;
      longest = {};
      std::optional<Saver> saver;
      saver.emplace([&] { return Save(); });
      Type(u"xyz");
      IdleFor(milliseconds(300));
      EXPECT_LE(Ms(longest), kCallWaitsOnceMs) << "the longest idle call, ms";
      EXPECT_LE(saver->LongestMs(), kSaveBoundMs) << "the longest save, ms";
      saver.reset();
    }
    EXPECT_EQ(Copied(), "qxyzxyzxyz") << "every letter once, in order";
    instances[1].x->FocusHostWindow();
    IdleFor(milliseconds(100));
  }
}

TEST_F(InputMethodServerDeathThreadTest, AServerStoppedAtTheFirstKeyAndKilledHoldsNoHostCall) {
  for (const Kind kind : {Kind::kUim, Kind::kFcitx}) {
    SCOPED_TRACE(Name(kind));
    if (!Serve(kind)) GTEST_SKIP() << skipped;
    const HangWatch watch;
    server->Stop();
    longest = {};
    Saver saver([&] { return Save(); });
    // The editor's first key since the server came (the edit box's Ctrl+A), then more.
    Edit(0);
    instances[0].x->TapKey(XK_a);
    const Clock::time_point typed = Clock::now();
    IdleFor(milliseconds(300));
    server->Kill();
    IdleFor(typed + milliseconds(1500) - Clock::now());
    EXPECT_LE(Ms(longest), kOneWaitBoundMs) << "the longest idle call, ms";
    EXPECT_LE(saver.LongestMs(), kSaveBoundMs) << "the longest save, ms";
    TypeXyz();
    IdleFor(milliseconds(200));
    EXPECT_TRUE(ShowsText(Screen(0), 0, u"xyz")) << "typed after the server went";
    instances[1].x->FocusHostWindow();
    IdleFor(milliseconds(100));
  }
}

TEST_F(InputMethodServerDeathThreadTest, AServerSilentAfterAConnectionsFirstRequestsHoldsNoCall) {
  // Silent from the connection's locales on (those our check asks too), then from the opening's
  // locales, transport, connection and first message on.
  for (const int answers : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(testing::Message() << "answers " << answers);
    X11SilentInputMethodServer silent(answers);
    if (!silent.Start(skipped)) GTEST_SKIP() << skipped;
    const HangWatch watch;
    longest = {};
    Saver saver([&] { return Save(); });
    Edit(0);
    TypeXyz();
    IdleFor(milliseconds(1500));
    EXPECT_LE(Ms(longest), kOneWaitBoundMs) << "the longest idle call, ms";
    EXPECT_LE(saver.LongestMs(), kSaveBoundMs) << "the longest save, ms";
    EXPECT_TRUE(ShowsText(Screen(0), 0, u"xyz")) << "typed while the server is silent";
    instances[1].x->FocusHostWindow();
    IdleFor(milliseconds(100));
  }
}

TEST_F(InputMethodServerDeathThreadTest, ClosingAnEditorWhileItsServerIsStoppedHoldsNoSave) {
  for (const Kind kind : {Kind::kUim, Kind::kFcitx}) {
    SCOPED_TRACE(Name(kind));
    if (!Serve(kind)) GTEST_SKIP() << skipped;
    const HangWatch watch;
    Edit(0);
    instances[0].x->TapKey(XK_a);
    IdleFor(milliseconds(200));
    server->Stop();
    std::optional<Saver> saver;
    saver.emplace([&] { return Save(); });
    const Clock::time_point start = Clock::now();
    instances[0].host.dispatch(vst2::effEditClose);
    EXPECT_LE(Ms(Clock::now() - start), kOneWaitBoundMs) << "the close, ms";
    EXPECT_LE(saver->LongestMs(), kSaveBoundMs) << "the longest save, ms";
    saver.reset();
    server->Kill();
    ASSERT_EQ(instances[0].host.dispatch(vst2::effEditOpen, 0, 0, instances[0].x->WindowHandle()),
              1);
    IdleFor(milliseconds(200));
  }
}

// A server that answers late, or dies, as the user types: every letter lands once and in order,
// and a host call waits for it its one bound in all.
using InputMethodLateServerThreadTest = InputMethodKeysTest;

TEST_F(InputMethodLateServerThreadTest, AKeyWaitingOnAStoppedServerTypesOnceAndNoCallWaitsTwice) {
  struct Case {
    Kind kind;
    int stoppedMs;
  };
  // Within the bound, just past it, and past it with the keys after it waiting too.
  for (const Case c : {Case{Kind::kUim, 600}, Case{Kind::kUim, 1100}, Case{Kind::kUim, 1300},
                       Case{Kind::kUim, 2000}, Case{Kind::kFcitx, 2000}}) {
    SCOPED_TRACE(testing::Message() << Name(c.kind) << " stopped " << c.stoppedMs << " ms");
    if (!Serve(c.kind)) GTEST_SKIP() << skipped;
    const HangWatch watch;
    Edit(0);
    Type(u"q");
    IdleFor(milliseconds(200));
    longest = {};
    server->Stop();
    std::thread continuer([&, c] {
      std::this_thread::sleep_for(milliseconds(c.stoppedMs));
      server->Continue();
    });
    // Both keys wait for the same idle call.
    instances[0].x->TapKey(XK_r);
    instances[0].x->TapKey(XK_s);
    IdleFor(milliseconds(c.stoppedMs + 300));  // and the server's late answers
    continuer.join();
    Type(u"t");
    IdleFor(milliseconds(200));
    EXPECT_LE(Ms(longest), kCallWaitsOnceMs) << "the longest idle call, ms";
    EXPECT_EQ(Copied(), "qrst");
    instances[1].x->FocusHostWindow();
    IdleFor(milliseconds(100));
  }
}

TEST_F(InputMethodLateServerThreadTest, AServerStoppedMostOfEverySecondTakesEveryLetterOnce) {
  if (!Serve(Kind::kUim)) GTEST_SKIP() << skipped;
  const HangWatch watch;
  Edit(0);
  longest = {};
  // Stopped 0.9 s of every second while 5 s of letters are typed, four a second.
  std::atomic<bool> typing{true};
  std::thread stopper([&] {
    while (typing) {
      server->Stop();
      std::this_thread::sleep_for(milliseconds(900));
      server->Continue();
      std::this_thread::sleep_for(milliseconds(100));
    }
  });
  Type(kLetters, milliseconds(250));
  typing = false;
  stopper.join();
  IdleFor(milliseconds(1500));  // the last letters' answers
  EXPECT_LE(Ms(longest), kCallWaitsOnceMs) << "the longest idle call, ms";
  EXPECT_EQ(Copied(), platform::Utf16ToUtf8(kLetters)) << "every letter once, in order";
}

TEST_F(InputMethodLateServerThreadTest, AServerStoppedForGoodIsGivenUpAndKeysThenTypeAtOnce) {
  if (!Serve(Kind::kUim)) GTEST_SKIP() << skipped;
  Edit(0);
  Type(u"q");
  IdleFor(milliseconds(200));
  server->Stop();
  // One letter at a time, each idled until the next: the longest call while it is handled. A
  // key held by the stopped server costs a call its bound; once the server is given up (after a
  // few such keys) every key types at once and shows by the next calls.
  std::vector<std::int64_t> calls;
  std::size_t firstShort = kLetters.size();
  bool shownAtOnce = true;
  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    const HangWatch watch;
    longest = {};
    instances[0].x->TapKey(kLetters[i]);
    IdleFor(milliseconds(100));
    calls.push_back(Ms(longest));
    if (firstShort == kLetters.size() && calls.back() < kWaitedForNoServerMs) firstShort = i;
    if (firstShort < i) shownAtOnce = shownAtOnce && ShowsText(Screen(0), 0, Tail(i + 1));
  }
  std::string figures;
  for (const std::int64_t ms : calls) figures += std::to_string(ms) + " ";
  EXPECT_LE(firstShort, kLettersHeldAtMost) << "calls, ms: " << figures;
  for (std::size_t i = firstShort; i < calls.size(); ++i)
    EXPECT_LT(calls[i], kWaitedForNoServerMs) << "letter " << i << "; calls, ms: " << figures;
  EXPECT_TRUE(shownAtOnce) << "each letter after the give-up shows by the next calls";
  EXPECT_EQ(Copied(), "q" + platform::Utf16ToUtf8(kLetters)) << "every letter once, in order";
}

TEST_F(InputMethodLateServerThreadTest, KeysAServerTookBeforeItWasStoppedAndKilledTypeOnce) {
  for (const Kind kind : {Kind::kFcitx, Kind::kUim}) {
    SCOPED_TRACE(Name(kind));
    if (!Serve(kind)) GTEST_SKIP() << skipped;
    const HangWatch watch;
    Edit(0);
    Type(u"hello");
    IdleFor(milliseconds(200));
    server->Stop();
    Type(u"rs");
    IdleFor(milliseconds(300));
    server->Kill();
    Type(u"tu");
    IdleFor(milliseconds(300));
    EXPECT_EQ(Copied(), "hellorstu");
    instances[1].x->FocusHostWindow();
    IdleFor(milliseconds(100));
  }
}

}  // namespace input_method_keys
}  // namespace
}  // namespace quillon::test
