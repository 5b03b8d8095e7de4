// The demo's editor in a real X server, typed into with real keys (XTest) while the host's window
// has the keyboard: the Volume read-out takes the editing keys (copy leaves the value, select all
// and typing, cut, paste and undo, text another client copied), and no Ctrl or Alt chord types its
// letter; keys the editor does not use (Space, Ctrl+S, letters) reach the host's window, with the
// pointer over the editor, after a click on its background and while the read-out is edited. A
// click on the on-screen keyboard gives it the computer keys: a typed note sounds, and keys it
// does not play still reach the host's window, as a letter does after a click on the background.
// With a non-Latin layout alone (Greek, Hebrew), the editing chords work by the keys' places.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <thread>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/NoteProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"
#include "tools/demo/DemoProject.h"

namespace quillon::test {
namespace {
namespace editor_keys_test {

constexpr std::int32_t kVolume = 2;
constexpr unsigned long kCtrl = XK_Control_L, kAlt = XK_Alt_L, kShift = XK_Shift_L;
// A point of the editor's background, clear of every control.
constexpr platform::POINT kBackground{380, 120};

struct EditorKeysTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    parent = std::make_unique<X11TestHost>(demo::kEditorWidth, demo::kEditorHeight);
    if (!parent->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
    ASSERT_TRUE(host.load(BundleForTest(QUILLON_PLUGIN, Project(), folder.Path(), "Keys.so")))
        << host.error();
    host.start();
    parent->WatchKeys();
    parent->FocusHostWindow();
    ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent->WindowHandle()), 1);
    Idle();
    readout = BoxPoint(demo::kVolumeRect);
    ASSERT_GE(readout.x, 0) << "no read-out under the Volume slider";
  }
  void TearDown() override {
    if (parent) host.dispatch(vst2::effEditClose);
  }
  virtual std::vector<std::uint8_t> Project() { return demo::WriteDemoProject(); }
  // The host's idle calls.
  void Idle() {
    for (int i = 0; i < 4; ++i) {
      host.dispatch(vst2::effEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // A point inside the first white box in `area` (the read-out under the Volume slider).
  platform::POINT BoxPoint(const platform::RECT& area) {
    return WhiteBoxIn(parent->Grab(demo::kEditorWidth, demo::kEditorHeight), area);
  }
  unsigned long HostId() const { return reinterpret_cast<unsigned long>(parent->WindowHandle()); }
  void Click(platform::POINT at) {
    parent->MovePointer(HostId(), at.x, at.y);
    parent->PressButton(1, true);
    parent->PressButton(1, false);
    Idle();
  }
  void Tap(unsigned long keysym) {
    parent->TapKey(keysym);
    Idle();
  }
  void Chord(const std::vector<unsigned long>& held, unsigned long keysym) {
    parent->TapChord(held, keysym);
    Idle();
  }
  float Volume() { return host.getParameter(kVolume); }
  // The loudest sample of a few blocks of the output.
  float Peak() {
    float peak = 0.0f;
    for (int i = 0; i < 8; ++i) {
      AudioBlock block = host.makeBlock(512);
      host.run(block);
      for (const auto& channel : block.outputs)
        for (const float v : channel) peak = std::max(peak, std::abs(v));
    }
    return peak;
  }
  // The window inside the host's window that lies in `area`, the widest (none: width 0).
  X11TestHost::Placement WindowIn(const platform::RECT& area) {
    X11TestHost::Placement best;
    std::vector<unsigned long> open = parent->Children();
    while (!open.empty()) {
      const unsigned long window = open.back();
      open.pop_back();
      for (const unsigned long child : parent->ChildrenOf(window)) open.push_back(child);
      const X11TestHost::Placement at = parent->PlacementOf(window);
      const bool inside = at.x >= area.left && at.y >= area.top && at.x + at.width <= area.right &&
                          at.y + at.height <= area.bottom;
      if (inside && at.width > best.width) best = at;
    }
    return best;
  }
  bool HostGot(const std::vector<unsigned long>& pressed, unsigned long keysym) {
    return std::find(pressed.begin(), pressed.end(), keysym) != pressed.end();
  }

  TempFolder folder;
  InProcessHost host;
  std::unique_ptr<X11TestHost> parent;
  platform::POINT readout{-1, -1};
};

TEST_F(EditorKeysTest, TheVolumeReadoutTakesTheEditingKeysAndTextFromAnotherClientThreadTest) {
  host.setParameter(kVolume, 0.6f);
  Idle();
  // Copy: the value stays, and other programs read it.
  Click(readout);
  Chord({kCtrl}, XK_a);
  Chord({kCtrl}, XK_c);
  Tap(XK_Tab);
  EXPECT_FLOAT_EQ(Volume(), 0.6f);
  const std::string copied = ReadSelection("CLIPBOARD", [&] { host.dispatch(vst2::effEditIdle); });
  EXPECT_EQ(copied.substr(0, 1), "6") << copied;

  // Select all, then typing replaces it.
  Click(readout);
  Tap(XK_End);
  Chord({kCtrl}, XK_a);
  Tap(XK_3);
  Tap(XK_Tab);
  EXPECT_FLOAT_EQ(Volume(), 0.3f);

  // Cut, paste twice, undo the second paste: the value as it was.
  Click(readout);
  Chord({kCtrl}, XK_a);
  Chord({kCtrl}, XK_x);
  Chord({kCtrl}, XK_v);
  Chord({kCtrl}, XK_v);
  Chord({kCtrl}, XK_z);
  Tap(XK_Tab);
  EXPECT_FLOAT_EQ(Volume(), 0.3f);

  // Typing, then undone.
  Click(readout);
  Tap(XK_9);
  Chord({kCtrl}, XK_z);
  Tap(XK_Tab);
  EXPECT_FLOAT_EQ(Volume(), 0.3f);

  // Text another program copied replaces the selection.
  {
    X11SelectionOwner other("CLIPBOARD", "8.5");
    Click(readout);
    Chord({kCtrl}, XK_a);
    Chord({kCtrl}, XK_v);
    Tap(XK_Tab);
  }
  EXPECT_FLOAT_EQ(Volume(), 0.85f);

  // No chord types its letter over the selection.
  Click(readout);
  Chord({kCtrl}, XK_a);
  for (const auto& [held, key] :
       std::vector<std::pair<std::vector<unsigned long>, unsigned long>>{{{kCtrl}, XK_s},
                                                                         {{kCtrl}, XK_q},
                                                                         {{kCtrl}, XK_w},
                                                                         {{kAlt}, XK_x},
                                                                         {{kCtrl, kShift}, XK_e}})
    Chord(held, key);
  Tap(XK_Tab);
  EXPECT_FLOAT_EQ(Volume(), 0.85f);
}

TEST_F(EditorKeysTest, KeysTheEditorDoesNotUseReachTheHostsWindow) {
  EXPECT_EQ(host.dispatch(vst2::effEditKeyDown, 0, ' ', nullptr, 0.0f), 0)
      << "a host asking about a key hears that we did not use it";
  parent->KeysPressed();
  // The pointer merely over the editor.
  parent->MovePointer(HostId(), kBackground.x, kBackground.y);
  Idle();
  Tap(XK_space);
  Chord({kCtrl}, XK_s);
  Tap(XK_a);
  std::vector<unsigned long> pressed = parent->KeysPressed();
  EXPECT_TRUE(HostGot(pressed, XK_space));
  EXPECT_TRUE(HostGot(pressed, XK_s));
  EXPECT_TRUE(HostGot(pressed, XK_a));

  // A click on the background keeps no keyboard.
  Click(kBackground);
  Tap(XK_space);
  EXPECT_TRUE(HostGot(parent->KeysPressed(), XK_space));

  // While the read-out is edited it keeps what it types; a chord it does not use goes on.
  host.setParameter(kVolume, 0.6f);
  Idle();
  Click(readout);
  Chord({kCtrl}, XK_a);
  Tap(XK_4);
  Chord({kCtrl}, XK_s);
  pressed = parent->KeysPressed();
  EXPECT_FALSE(HostGot(pressed, XK_4));
  EXPECT_TRUE(HostGot(pressed, XK_s));
  Tap(XK_Tab);
  EXPECT_FLOAT_EQ(Volume(), 0.4f);
  // The keyboard went back to the host's window with the focus.
  Click(kBackground);
  Tap(XK_space);
  EXPECT_TRUE(HostGot(parent->KeysPressed(), XK_space));
}

TEST_F(EditorKeysTest, AClickOnTheKeyboardGivesItTheKeysItPlaysAndTheRestGoOn) {
  EXPECT_LT(Peak(), 1e-4f) << "silent before a note";
  const X11TestHost::Placement keys = WindowIn(demo::kKeysRect);
  ASSERT_GT(keys.width, 0) << "no keyboard window";
  parent->KeysPressed();
  // The latch switch in the keyboard's corner: a typed note stays down until the audio hears it.
  Click({keys.x + 3, keys.y + 3});
  Tap(XK_q);
  EXPECT_GT(Peak(), 0.01f) << "the typed note sounds";
  Tap(XK_F5);
  Chord({kCtrl}, XK_s);
  std::vector<unsigned long> pressed = parent->KeysPressed();
  EXPECT_FALSE(HostGot(pressed, XK_q));
  EXPECT_TRUE(HostGot(pressed, XK_F5));
  EXPECT_TRUE(HostGot(pressed, XK_s));

  // The background takes the focus back, and the keyboard goes back to the host's window.
  Click(kBackground);
  Tap(XK_a);
  EXPECT_TRUE(HostGot(parent->KeysPressed(), XK_a));
}

// A layout without Latin letters (Greek) and one with them only on the Shift level (Hebrew).
struct SingleLayoutKeysTest : EditorKeysTest, ::testing::WithParamInterface<const char*> {
  void SetUp() override {
    EditorKeysTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The keys where a US keyboard has the letters.
    for (const unsigned long letter : {XK_a, XK_c, XK_v, XK_x, XK_z})
      codes[letter] = parent->CodeOf(letter);
    layout = std::make_unique<ServerLayout>(GetParam());
    std::string why;
    ASSERT_TRUE(layout->Set(why)) << why;
  }
  void TearDown() override {
    EditorKeysTest::TearDown();
    layout.reset();
  }
  void CtrlAt(unsigned long usLetter) {
    parent->TapCode(codes[usLetter], {kCtrl});
    Idle();
  }

  std::map<unsigned long, unsigned> codes;
  std::unique_ptr<ServerLayout> layout;
};

TEST_P(SingleLayoutKeysTest, TheEditingChordsWorkByTheKeysPlacesThreadTest) {
  host.setParameter(kVolume, 0.6f);
  Idle();
  // Select all and copy: other programs read the value, which stays.
  Click(readout);
  CtrlAt(XK_a);
  CtrlAt(XK_c);
  Tap(XK_Tab);
  EXPECT_FLOAT_EQ(Volume(), 0.6f);
  const std::string copied = ReadSelection("CLIPBOARD", [&] { host.dispatch(vst2::effEditIdle); });
  EXPECT_EQ(copied.substr(0, 1), "6") << copied;

  // Cut, paste twice, undo the second paste: the value as it was.
  Click(readout);
  CtrlAt(XK_a);
  CtrlAt(XK_x);
  CtrlAt(XK_v);
  CtrlAt(XK_v);
  CtrlAt(XK_z);
  Tap(XK_Tab);
  EXPECT_FLOAT_EQ(Volume(), 0.6f);

  // Text another program copied replaces the selection.
  {
    X11SelectionOwner other("CLIPBOARD", "8.5");
    Click(readout);
    CtrlAt(XK_a);
    CtrlAt(XK_v);
    Tap(XK_Tab);
  }
  EXPECT_FLOAT_EQ(Volume(), 0.85f);
}

INSTANTIATE_TEST_SUITE_P(Layouts, SingleLayoutKeysTest, ::testing::Values("gr", "il"));

struct LongNoteTest : EditorKeysTest {
  std::vector<std::uint8_t> Project() override { return WriteNoteProject(); }
};

// How long such an idle call takes is measured by bench_editor_note.
TEST_F(LongNoteTest, ClicksKeysAndTabsBetweenItAndAReadoutLetTheFocusSettle) {
  const platform::POINT note = BoxPoint(kNoteRect);
  ASSERT_GE(note.x, 0) << "no box for the note";
  // The note filled to the limit an entry takes, as a long paste leaves it: a few words typed,
  // then copied and pasted after themselves until no more goes in.
  Click(note);
  for (const char c : std::string("a long note ")) Tap(c == ' ' ? XK_space : c);
  for (int i = 0; i < 12; ++i) {
    Chord({kCtrl}, XK_a);
    Chord({kCtrl}, XK_c);
    Tap(XK_End);
    Chord({kCtrl}, XK_v);
  }
  Tap(XK_Tab);
  Click(note);
  Chord({kCtrl}, XK_a);
  Chord({kCtrl}, XK_c);
  EXPECT_EQ(ReadSelection("CLIPBOARD", [&] { host.dispatch(vst2::effEditIdle); }).size(), 32767u)
      << "the note holds as much as an entry takes";
  for (int i = 0; i < 3; ++i) {
    Click(note);
    for (const unsigned long key : {XK_End, XK_Home, XK_Right, XK_Left}) Tap(key);
    Tap(XK_Tab);
    Click(readout);
    Tap(XK_5);
    Tap(XK_Tab);
    Click(note);
    Chord({kShift}, XK_Tab);
  }
  // The same in a burst, as a user goes on clicking and tabbing while the editor is busy.
  for (int i = 0; i < 3; ++i) {
    for (const platform::POINT at : {note, readout}) {
      parent->MovePointer(HostId(), at.x, at.y);
      parent->PressButton(1, true);
      parent->PressButton(1, false);
      parent->TapKey(XK_End);
      parent->TapKey(XK_Tab);
    }
  }
  // The focus settles: it stops moving, and stays.
  for (int i = 0; i < 10; ++i) Idle();
  const unsigned long focus = parent->FocusedWindow();
  for (int i = 0; i < 25; ++i) {
    Idle();
    ASSERT_EQ(parent->FocusedWindow(), focus) << "after " << i + 1 << " more idle calls";
  }
}

}  // namespace editor_keys_test
}  // namespace
}  // namespace quillon::test
