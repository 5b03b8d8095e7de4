// A panel text entry in a real editor, idled by the host's GUI thread, typed into with real keys
// through a real input-method server that stalls (SIGSTOP, then SIGCONT on a thread of its own).
// A word composed through uim with Anthy ("nihongo", Space converts, Return commits) into an entry
// holding "あ", the server stopped 1.3 or 2.5 s at the Space, at the Return or in the middle of the
// word: the entry holds what the same keys give with no stop (fcitx5, which answers each key as a
// new event, the same); the box closed by a click while the stopped server holds the Return: the
// word it commits when it runs again lands in the entry once. Keys another program sends carry no
// time: typed again and again after a server took some of them and died, none is taken for that
// server's late answer.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/EntryProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11InputMethodServer.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace input_method_stall {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using Kind = X11InputMethodServer::Kind;

constexpr std::int32_t kWidth = 400, kHeight = 300;

const char* Name(Kind kind) { return kind == Kind::kUim ? "uim" : "fcitx5"; }

struct InputMethodStallThreadTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    x.emplace(kWidth, kHeight);
    if (!x->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
    const auto bundle =
        BundleForTest(QUILLON_PLUGIN, WriteEntryProject(), folder.Path(), "Stall.so");
    ASSERT_TRUE(host.load(bundle)) << host.error();
    host.start();
    ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, x->WindowHandle()), 1);
    IdleFor(milliseconds(100));
    entry = EntryRectIn(x->Grab(kWidth, kHeight));
    ASSERT_GT(entry.right, entry.left) << "no entry in the style's background";
    x->FocusHostWindow();
  }
  void TearDown() override {
    if (x) host.dispatch(vst2::effEditClose);
  }
  // A fresh server of the kind; false (the test skips) when it cannot run here.
  bool Serve(Kind kind) {
    server.emplace(kind);
    return server->Start(skipped);
  }
  void IdleFor(Clock::duration span) {
    for (const auto until = Clock::now() + span; Clock::now() < until;) {
      host.dispatch(vst2::effEditIdle);
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
  // The entry's edit box opened and its text selected: the next key replaces it. Two clicks
  // within the double-click time are a double click: this one comes later.
  void Edit() {
    IdleFor(lastClick + milliseconds(600) - Clock::now());
    lastClick = Clock::now();
    x->MovePointer(reinterpret_cast<unsigned long>(x->WindowHandle()),
                   (entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
    x->PressButton(1, true);
    x->PressButton(1, false);
    IdleFor(milliseconds(150));
    x->TapChord({XK_Control_L}, XK_a);
    IdleFor(milliseconds(100));
  }
  // A key tapped as the user types, idled after it.
  void Tap(unsigned long key) {
    x->TapKey(key);
    IdleFor(milliseconds(60));
  }
  // The server's method in use and kana input on (uim: Anthy's), shown by "あ" composed through
  // it into the entry, whose edit box stays open with the caret at the end. A fresh server's
  // method opens at a key after it came, on a loaded machine maybe only at a later one.
  bool ComposeThrough(Kind kind) {
    for (int tries = 0; tries < 6; ++tries) {
      Edit();
      x->TapChord({XK_Shift_L}, XK_space);
      Tap(XK_a);
      Tap(XK_Return);
      IdleFor(milliseconds(300));
      if (kind == Kind::kUim && Copied() != "あ") continue;
      Edit();
      Tap(XK_End);
      return true;
    }
    return false;
  }
  // The whole text, as the user copies it out of the entry.
  std::string Copied() {
    Edit();
    x->TapChord({XK_Control_L}, XK_c);
    IdleFor(milliseconds(400));
    return ReadSelection("CLIPBOARD", [&] { host.dispatch(vst2::effEditIdle); });
  }

  TempFolder folder;
  InProcessHost host;
  std::optional<X11TestHost> x;
  platform::RECT entry{};
  std::optional<X11InputMethodServer> server;
  std::string skipped;
  Clock::time_point lastClick;
};

// Where the server stops: before the key at this place of the word's keys.
enum class At { kNowhere, kMidWord, kSpace, kReturn };

const char* Name(At at) {
  switch (at) {
    case At::kMidWord:
      return "mid-word";
    case At::kSpace:
      return "the Space";
    case At::kReturn:
      return "the Return";
    default:
      return "nowhere";
  }
}

TEST_F(InputMethodStallThreadTest, AWordConvertedThroughAStalledServerLandsAsWithoutTheStall) {
  struct Case {
    Kind kind;
    At at;
    int stoppedMs;
  };
  // Each server's row with no stop first: what the others must give.
  const Case cases[] = {
      {Kind::kUim, At::kNowhere, 0},      {Kind::kUim, At::kMidWord, 1300},
      {Kind::kUim, At::kMidWord, 2500},   {Kind::kUim, At::kSpace, 1300},
      {Kind::kUim, At::kSpace, 2500},     {Kind::kUim, At::kReturn, 1300},
      {Kind::kUim, At::kReturn, 2500},    {Kind::kFcitx, At::kNowhere, 0},
      {Kind::kFcitx, At::kMidWord, 2500}, {Kind::kFcitx, At::kSpace, 2500},
      {Kind::kFcitx, At::kReturn, 2500},
  };
  // The word, Space converts it, Return commits.
  const unsigned long keys[] = {XK_n, XK_i, XK_h, XK_o, XK_n, XK_g, XK_o, XK_space, XK_Return};
  const auto stopBefore = [](At at) -> std::size_t {
    return at == At::kMidWord ? 3 : at == At::kSpace ? 7 : at == At::kReturn ? 8 : 99;
  };
  std::string unstopped;
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message()
                 << Name(c.kind) << " stopped " << c.stoppedMs << " ms at " << Name(c.at));
    if (!Serve(c.kind)) GTEST_SKIP() << skipped;
    ASSERT_TRUE(ComposeThrough(c.kind)) << "no kana through the server";
    IdleFor(milliseconds(200));
    std::optional<std::thread> continuer;
    for (std::size_t i = 0; i < std::size(keys); ++i) {
      if (i == stopBefore(c.at)) {
        IdleFor(milliseconds(200));  // every answer in
        server->Stop();
        continuer.emplace([&, c] {
          std::this_thread::sleep_for(milliseconds(c.stoppedMs));
          server->Continue();
        });
      }
      Tap(keys[i]);
    }
    if (continuer) continuer->join();
    IdleFor(milliseconds(1500));  // the server's answers after the stall
    const std::string text = Copied();
    if (c.at == At::kNowhere) {
      unstopped = text;
      if (c.kind == Kind::kUim) {
        EXPECT_EQ(text, "あ日本語") << "the word converted and committed";
      }
    } else {
      EXPECT_EQ(text, unstopped);
    }
    x->FocusHostWindow();
    IdleFor(milliseconds(100));
  }
}

TEST_F(InputMethodStallThreadTest, AWordCommittedAfterItsBoxClosedLandsInTheEntryOnce) {
  if (!Serve(Kind::kUim)) GTEST_SKIP() << skipped;
  ASSERT_TRUE(ComposeThrough(Kind::kUim)) << "no kana through the server";
  for (const unsigned long key : {XK_n, XK_i, XK_h, XK_o, XK_n, XK_g, XK_o, XK_space}) Tap(key);
  IdleFor(milliseconds(200));  // every answer in: the word converted, waiting for the Return
  // The Return reaches the server stopped, and the box closes by a click away from it before the
  // server runs again and commits the word.
  server->Stop();
  Tap(XK_Return);
  x->MovePointer(reinterpret_cast<unsigned long>(x->WindowHandle()), 5, kHeight - 5);
  x->PressButton(1, true);
  x->PressButton(1, false);
  lastClick = Clock::now();
  IdleFor(milliseconds(300));
  server->Continue();
  IdleFor(milliseconds(1500));
  EXPECT_EQ(Copied(), "あ日本語");
}

TEST_F(InputMethodStallThreadTest, KeysWithoutATimeTypedAgainAfterAServerHeldThemAndDiedAllLand) {
  for (const Kind kind : {Kind::kUim, Kind::kFcitx}) {
    SCOPED_TRACE(Name(kind));
    if (!Serve(kind)) GTEST_SKIP() << skipped;
    Edit();
    // Sent as another program sends keys: to the window with the keyboard, at no time.
    const unsigned long box = x->FocusedWindow();
    const auto send = [&](const std::string& letters) {
      for (const char letter : letters) {
        x->SendKey(box, true, static_cast<unsigned long>(letter));
        x->SendKey(box, false, static_cast<unsigned long>(letter));
        IdleFor(milliseconds(60));
      }
    };
    send("ab");
    IdleFor(milliseconds(200));
    // The server takes "cd" and dies before it answers: they type without it.
    server->Stop();
    send("cd");
    IdleFor(milliseconds(300));
    server->Kill();
    IdleFor(milliseconds(300));
    for (int i = 0; i < 3; ++i) send("cd");
    IdleFor(milliseconds(300));
    EXPECT_EQ(Copied(), "abcdcdcdcd");
    x->FocusHostWindow();
    IdleFor(milliseconds(100));
  }
}

}  // namespace input_method_stall
}  // namespace
}  // namespace quillon::test
