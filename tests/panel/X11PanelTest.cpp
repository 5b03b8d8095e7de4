// The panel's window objects in a real X server (Xvfb when no display is given): the scroll
// decorator's own bar, dragged by the pointer, scrolls the content; a control's hint shows as a
// tooltip under the pointer and goes when the pointer leaves it. A text entry typed into with real
// keys (XTest): the editing keys work through the display's clipboard and primary selection, with
// another client at the other end; no Ctrl or Alt chord types its letter; letters of another
// layout, dead keys and emoji are typed whole; a real input-method server's commits arrive whole,
// its death leaves the keys typing, and one that answers a key late still composes the next.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <chrono>
#include <list>
#include <thread>

#include "panel/controls/native/CMyEdit2.h"
#include "panel/scroll/ScrollDecorator.h"
#include "panel/visual/PanelState.h"
#include "platform/gui/HostWindow.h"
#include "platform/gui/x11/X11ScrollBar.h"
#include "platform/gui/x11/X11Tooltip.h"
#include "platform/gui/x11/X11Window.h"
#include "platform/text/TextCodec.h"
#include "tests/panel/PanelFixtures.h"
#include "tests/support/X11InputMethodServer.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace x11_panel_test {

using platform::POINT;
using platform::RECT;
using platform::ScrollBar;

// The root window object, its window inside a host's window.
class Root final : public CWndOb {
 public:
  Root(RECT rect, platform::Window& host) {
    SetRect(rect);
    CreateWnd(&host);
    Show();
  }
  ~Root() override { DeleteOwnedChildren(); }
  std::unique_ptr<it_visual_ob> CreateChildIterator() override {
    return std::make_unique<it_visual_ob_list>(children_);
  }
  unsigned long Id() { return static_cast<platform::X11Window&>(*Wnd()).Id(); }
  Box* Add(Box* child) {
    AddOwnedChild(child);
    child->Show();
    return child;
  }

 private:
  std::list<CVisualOb*> children_;
};

// Content of a fixed natural size that takes presses, as a panel view does.
struct Content final : Box {
  Content(std::int32_t w, std::int32_t h) : Box("content", {}, 100, 0x202020), natural{w, h} {}
  VisualSize CalcSize(std::int32_t, std::int32_t) override {
    StoreCalcSize(natural);
    return natural;
  }
  bool IsMouseTarget() override { return true; }
  VisualSize natural;
};

struct X11PanelTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server: " << why;
    parent = std::make_unique<X11TestHost>(320, 240);
    host = platform::OpenHostWindow(reinterpret_cast<std::uintptr_t>(parent->WindowHandle()), why);
    ASSERT_TRUE(host) << why;
    root = std::make_unique<Root>(RECT{0, 0, 320, 240}, *host);
  }
  void TearDown() override {
    root.reset();
    host.reset();
  }
  // Pumps (at most 2 s) until `done` holds.
  template <class F>
  bool PumpUntil(F done) {
    for (int i = 0; i < 200; ++i) {
      host->PumpEvents();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::unique_ptr<X11TestHost> parent;
  std::unique_ptr<platform::HostWindow> host;
  std::unique_ptr<Root> root;
};

TEST_F(X11PanelTest, DraggingTheDecoratorsOwnBarScrollsItsContent) {
  auto* decorator = new ScrollDecorator;
  auto* content = new Content(1000, 150);
  content->Add(new Box("fill", {0, 0, 1000, 150}));
  decorator->AddOwnedChild(content);
  root->AddOwnedChild(decorator);
  decorator->CalcSize(300, 200);
  decorator->SetRect({10, 10, 310, 210});
  decorator->Show();
  // 1000 x 150 in 300 x 200: only the horizontal bar, range 0..875 (700 + 700 / 4), page 175;
  // its limit is 875 - 174 = 701.
  auto& window = static_cast<platform::X11Window&>(*decorator->Wnd());
  platform::X11ScrollBar* bar = window.Bar(ScrollBar::horizontal);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(window.Bar(ScrollBar::vertical), nullptr);
  EXPECT_EQ(bar->BarRect(), (RECT{0, 184, 300, 200}));
  // A track of 300 - 32 = 268 and a thumb of 268 * 175 / 876 = 53 leave 215 pixels to move in.
  constexpr int kFree = 268 - 268 * 175 / 876;
  ASSERT_EQ(bar->ThumbRect(), (RECT{16, 0, 16 + 268 - kFree, 16}));
  // The thumb dragged 43 pixels right: position 43 * 701 / 215 to the nearest, 140.
  const unsigned long barId = bar->BarWindow().Id();
  host->PumpEvents();  // our windows reach the server before the pointer does
  parent->SendButton(barId, true, Button1, 26, 8);
  parent->SendMotion(barId, 26 + 43, 8, Button1Mask);
  parent->SendButton(barId, false, Button1, 26 + 43, 8, Button1Mask);
  ASSERT_TRUE(PumpUntil([&] { return decorator->GetScrollOffset().x != 0; }));
  PumpUntil([] { return false; });  // the release too
  EXPECT_EQ(decorator->GetScrollOffset(), (POINT{(43 * 701 + kFree / 2) / kFree, 0}));
  // The bar shows the new position: the thumb moved by the 43 pixels.
  EXPECT_EQ(bar->ThumbRect().left, 16 + 43);
}

TEST_F(X11PanelTest, AControlsHintShowsAsATooltipUnderThePointerAndGoesWhenItLeaves) {
  Box* knob = root->Add(new Box("knob", {20, 20, 80, 60}, 100, 0x4060A0));
  knob->SetFlags(vflag::kTooltip, true);
  knob->hint = u"Resonance";
  root->Add(new Box("quiet", {100, 20, 160, 60}, 100, 0x406040))->hint = u"never shown";
  auto& window = static_cast<platform::X11Window&>(*root->Wnd());
  host->PumpEvents();  // our windows reach the server before the pointer does
  parent->SendMotion(root->Id(), 30, 30);
  ASSERT_TRUE(PumpUntil([&] { return window.Tooltip() != nullptr; }));
  EXPECT_THAT(window.Tooltip()->Lines(), ::testing::ElementsAre(u"Resonance"));
  // Onto an object without the tooltip flag: the tip goes and no other comes.
  parent->SendMotion(root->Id(), 110, 30);
  ASSERT_TRUE(PumpUntil([&] { return window.Tooltip() == nullptr; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(platform::X11Window::kTipDelayMs + 50));
  host->PumpEvents();
  EXPECT_EQ(window.Tooltip(), nullptr);
}

// Two text entries in the root window, typed into with real keys while the host's window has the
// keyboard until a click gives it to an entry.
struct X11TextEntryTest : X11PanelTest {
  void SetUp() override {
    X11PanelTest::SetUp();
    if (IsSkipped()) return;
    if (!parent->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
    for (int i = 0; i < 2; ++i) {
      edits[i] = new CMyEdit3();
      edits[i]->text.Attach(&texts[i]);
      root->AddOwnedChild(edits[i]);
      edits[i]->SetRect({10, 10 + 30 * i, 150, 26 + 30 * i});
      edits[i]->SetTabIndex(i + 1);
      edits[i]->Show();
    }
    host->PumpEvents();
    parent->FocusHostWindow();
  }
  unsigned long EditId(int i) { return static_cast<platform::X11Window&>(*edits[i]->Wnd()).Id(); }
  // A real click on the entry: it takes the focus, the caret where the click was.
  void ClickEntry(int i) {
    parent->MovePointer(EditId(i), 5, 5);
    parent->PressButton(1, true);
    parent->PressButton(1, false);
    ASSERT_TRUE(PumpUntil([&] { return edits[i]->Edit().HasFocus(); }));
  }
  // The click, then Ctrl+A.
  void SelectEntry(int i) {
    ClickEntry(i);
    Chord({XK_Control_L}, XK_a);
  }
  void Tap(unsigned long keysym) {
    parent->TapKey(keysym);
    Settle();
  }
  void Chord(const std::vector<unsigned long>& held, unsigned long keysym) {
    parent->TapChord(held, keysym);
    Settle();
  }
  // Our connection has read what the server has sent so far.
  void Settle() {
    for (int i = 0; i < 3; ++i) {
      host->PumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::u16string Shown(int i) { return edits[i]->Edit().Text(); }

  variable<std::u16string, MetaData_none> texts[2] = {
      variable<std::u16string, MetaData_none>(u"hello"),
      variable<std::u16string, MetaData_none>(u"")};
  CMyEdit3* edits[2] = {nullptr, nullptr};
};

constexpr unsigned long kCtrl = XK_Control_L, kAlt = XK_Alt_L, kShift = XK_Shift_L;

TEST_F(X11TextEntryTest, CopyCutPasteUndoAndThePrimarySelectionWorkWithOtherClientsThreadTest) {
  const auto idle = [&] { host->PumpEvents(); };
  SelectEntry(0);
  Chord({kCtrl}, XK_c);
  EXPECT_EQ(Shown(0), u"hello") << "copying leaves the text";
  EXPECT_EQ(ReadSelection("CLIPBOARD", idle), "hello");
  EXPECT_EQ(ReadSelection("PRIMARY", idle), "hello") << "the selection offered";
  Chord({kCtrl}, XK_x);
  EXPECT_EQ(Shown(0), u"");
  Chord({kCtrl}, XK_v);
  Chord({kShift}, XK_Insert);
  EXPECT_EQ(Shown(0), u"hellohello");
  Chord({kCtrl}, XK_z);
  EXPECT_EQ(Shown(0), u"hello") << "the last paste undone";
  Tap(XK_End);
  Chord({kShift}, XK_Left);
  Chord({kShift}, XK_Left);
  Chord({kCtrl}, XK_Insert);
  EXPECT_EQ(ReadSelection("CLIPBOARD", idle), "lo");
  Chord({kShift}, XK_Delete);
  Tap(XK_x);
  EXPECT_EQ(Shown(0), u"helx");
  Tap(XK_Tab);
  EXPECT_EQ(texts[0].GetValue(), u"helx") << "committed once the focus moved on";
  EXPECT_EQ(Shown(1), u"");

  {
    // Text another program copied, pasted over the selection.
    X11SelectionOwner other("CLIPBOARD", "Grüße € 😀");
    SelectEntry(0);
    Chord({kCtrl}, XK_v);
    EXPECT_EQ(Shown(0), u"Grüße € 😀");
    Chord({kCtrl}, XK_a);
    ClickEntry(1);
  }
  EXPECT_EQ(texts[0].GetValue(), u"Grüße € 😀");
  // The middle button pastes the primary selection where it is pressed.
  EXPECT_EQ(ReadSelection("PRIMARY", idle), "Grüße € 😀");
  parent->MovePointer(EditId(1), 5, 5);
  parent->PressButton(2, true);
  parent->PressButton(2, false);
  ASSERT_TRUE(PumpUntil([&] { return !Shown(1).empty(); }));
  EXPECT_EQ(Shown(1), u"Grüße € 😀");
}

TEST_F(X11TextEntryTest, NoControlOrAltChordTypesItsLetter) {
  struct Case {
    std::vector<unsigned long> held;
    unsigned long key;
  };
  const Case cases[] = {
      {{kCtrl}, XK_s},        {{kCtrl}, XK_q}, {{kCtrl}, XK_w},         {{kCtrl}, XK_b},
      {{kAlt}, XK_x},         {{kAlt}, XK_e},  {{kCtrl, kShift}, XK_k}, {{kCtrl, kAlt}, XK_d},
      {{kAlt, kShift}, XK_a}, {{kCtrl}, XK_1}, {{kCtrl}, XK_space},     {{kAlt}, XK_Return},
  };
  SelectEntry(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Chord(c.held, c.key);
    EXPECT_EQ(Shown(0), u"hello");
    EXPECT_FALSE(edits[0]->EditPending());
  }
  Tap(XK_Tab);
  EXPECT_EQ(texts[0].GetValue(), u"hello");
  // Ctrl+A selects everything (it typed "a" after the text once).
  ClickEntry(0);
  Tap(XK_End);
  Chord({kCtrl}, XK_a);
  Tap(XK_x);
  EXPECT_EQ(Shown(0), u"x");
}

// An emoji is one character to the caret, Backspace and Delete, and so is a letter with its
// combining accent.
TEST_F(X11TextEntryTest, BackspaceDeleteAndArrowsStepOverWholeCharacters) {
  texts[0].SetValue(u"ab😀ce\u0301", nullptr);
  ClickEntry(0);
  Tap(XK_End);
  Tap(XK_BackSpace);  // e with its acute
  Tap(XK_BackSpace);  // c
  Tap(XK_BackSpace);  // the emoji
  EXPECT_EQ(Shown(0), u"ab");
  texts[0].SetValue(u"😀😀x", nullptr);
  ClickEntry(0);
  Tap(XK_Home);
  Tap(XK_Right);
  Tap(XK_Delete);
  Chord({kShift}, XK_Right);
  Tap(XK_y);
  EXPECT_EQ(Shown(0), u"😀y");
  Tap(XK_Tab);
  EXPECT_EQ(texts[0].GetValue(), u"😀y");
  EXPECT_EQ(platform::Utf16ToUtf8(texts[0].GetValue()), "\xF0\x9F\x98\x80y") << "no lone half";
}

// Keys of other layouts, bound in the X server's own keymap: a Cyrillic layout's letters (Shift
// for the capital), a dead acute then e, the euro sign of AltGr+E and the number pad's digits and
// separators, typed in this process's locale (the C locale, as many hosts run).
TEST_F(X11TextEntryTest, LettersOfOtherLayoutsDeadKeysAndTheNumberPadAreTyped) {
  const unsigned pe = parent->SetKeySymbols({XK_Cyrillic_pe, XK_Cyrillic_PE});
  const unsigned er = parent->SetKeySymbols({XK_Cyrillic_er, XK_Cyrillic_ER});
  const unsigned i = parent->SetKeySymbols({XK_Cyrillic_i, XK_Cyrillic_I});
  const unsigned ve = parent->SetKeySymbols({XK_Cyrillic_ve, XK_Cyrillic_VE});
  const unsigned ie = parent->SetKeySymbols({XK_Cyrillic_ie, XK_Cyrillic_IE});
  const unsigned te = parent->SetKeySymbols({XK_Cyrillic_te, XK_Cyrillic_TE});
  const unsigned acute = parent->SetKeySymbols({XK_dead_acute});
  const unsigned euro = parent->SetKeySymbols({XK_EuroSign});
  const unsigned pad1 = parent->SetKeySymbols({XK_KP_1});
  const unsigned padComma = parent->SetKeySymbols({XK_KP_Separator});
  const unsigned padPoint = parent->SetKeySymbols({XK_KP_Decimal});
  const auto tap = [&](unsigned code, std::vector<unsigned long> held = {}) {
    parent->TapCode(code, held);
    Settle();
  };
  SelectEntry(0);
  tap(pe, {kShift});
  for (const unsigned code : {er, i, ve, ie, te}) tap(code);
  Tap(XK_Tab);
  EXPECT_EQ(texts[0].GetValue(), u"Привет");

  SelectEntry(0);
  tap(acute);
  Tap(XK_e);
  Tap(XK_Tab);
  EXPECT_EQ(texts[0].GetValue(), u"é") << "the accent composed with the letter";

  SelectEntry(0);
  for (const unsigned code : {euro, pad1, padComma, pad1, padPoint, pad1}) tap(code);
  Tap(XK_Tab);
  EXPECT_EQ(texts[0].GetValue(), u"€1,1.1");
}

// The text entries typed into through Debian's uim-xim with Anthy, as a Japanese user types.
struct X11InputMethodTest : X11TextEntryTest {
  void SetUp() override {
    X11TextEntryTest::SetUp();
    if (IsSkipped()) return;
    std::string why;
    if (!server.Start(why)) GTEST_SKIP() << why;
  }
  // Kana input on, the letters, and Return commits them.
  void Compose(const std::string& romaji) {
    Chord({kShift}, XK_space);
    for (const char c : romaji) Tap(static_cast<unsigned long>(c));
    Tap(XK_Return);
  }

  X11InputMethodServer server;
};

// 25 kana, 75 bytes of UTF-8: more than a lookup buffer of 64 holds.
constexpr char kRomaji25[] = "aiueokakikukekosasisusesotatitutetonaninuneno";
constexpr char16_t kKana25[] = u"あいうえおかきくけこさしすせそたちつてとなにぬねの";

TEST_F(X11InputMethodTest, ACommitLongerThanTheLookupBufferArrivesWhole) {
  SelectEntry(0);
  Compose(kRomaji25);
  ASSERT_TRUE(PumpUntil([&] { return Shown(0) == kKana25; })) << platform::Utf16ToUtf8(Shown(0));
  Tap(XK_Tab);
  EXPECT_EQ(texts[0].GetValue(), kKana25);
}

TEST_F(X11InputMethodTest, KeysTypeAfterTheServerDiesAndItsSuccessorIsTakenUp) {
  SelectEntry(0);
  Compose("ka");
  ASSERT_TRUE(PumpUntil([&] { return Shown(0) == u"か"; })) << "typed through the server";
  server.Kill();
  Settle();
  for (const unsigned long key : {XK_a, XK_b, XK_c}) Tap(key);
  EXPECT_EQ(Shown(0), u"かabc") << "plain keys once the server went";
  std::string why;
  ASSERT_TRUE(server.Start(why)) << why;
  Settle();
  Compose(kRomaji25);
  EXPECT_TRUE(PumpUntil([&] { return Shown(0) == std::u16string(u"かabc") + kKana25; }))
      << "typed through the new server: " << platform::Utf16ToUtf8(Shown(0));
}

// A server stopped past the bound of a key's wait and then continued, as a busy server answers
// late: the key types without it, and the keys after it compose through it again.
TEST_F(X11InputMethodTest, AServerThatAnswersOneKeyLateStillComposesTheKeysAfter) {
  SelectEntry(0);
  Compose("ka");
  ASSERT_TRUE(PumpUntil([&] { return Shown(0) == u"か"; })) << "typed through the server";
  server.Stop();
  const auto stopped = std::chrono::steady_clock::now();
  Tap(XK_x);
  while (std::chrono::steady_clock::now() < stopped + std::chrono::milliseconds(1300)) Settle();
  server.Continue();
  PumpUntil([] { return false; });  // what it answers late
  Compose("ki");
  EXPECT_TRUE(PumpUntil([&] { return Shown(0).ends_with(u"き"); }))
      << "composed through the server: " << platform::Utf16ToUtf8(Shown(0));
}

}  // namespace x11_panel_test
}  // namespace
}  // namespace quillon::test
