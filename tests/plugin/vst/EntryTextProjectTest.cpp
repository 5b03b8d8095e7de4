// A panel's text entry through quillon.so in a real X server, typed into with real keys (XTest),
// its style's face one without Hebrew ("DejaVu Sans Mono"). Hebrew typed into it shows while it
// is edited (selected) and once it is committed, each letter as it draws alone from a face that
// holds it, read from the right. Text another client copied with NUL, a tab and other control
// characters in it is pasted as typing could have put it in.
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <chrono>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/PngDump.h"
#include "platform/gui/controls/ControlCore.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/EntryProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace entry_text_project_test {

constexpr std::int32_t kWidth = 400, kHeight = 300;

struct EntryTextProjectTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    parent.emplace(kWidth, kHeight);
    if (!parent->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
    ASSERT_TRUE(host.load(BundleForTest(QUILLON_PLUGIN, EntryProject(), folder.Path(), "Entry.so")))
        << host.error();
    host.start();
    parent->FocusHostWindow();
    ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent->WindowHandle()), 1);
    Idle();
    entry = EntryRect(Screen("entry"));
    ASSERT_GT(entry.right, entry.left) << "no entry in the style's background";
  }
  void TearDown() override {
    if (parent) host.dispatch(vst2::effEditClose);
  }
  void Idle() {
    for (int i = 0; i < 4; ++i) {
      host.dispatch(vst2::effEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  platform::Surface Screen(const std::string& name) {
    const platform::Surface screen = parent->Grab(kWidth, kHeight);
    std::cout << "screenshot: "
              << platform::WritePng(screen, QUILLON_SCREENSHOT_DIR "/entry_text_" + name + ".png")
              << '\n';
    return screen;
  }
  unsigned long HostId() const { return reinterpret_cast<unsigned long>(parent->WindowHandle()); }
  // A click into the entry opens its edit box.
  void ClickEntry() {
    parent->MovePointer(HostId(), (entry.left + entry.right) / 2, (entry.top + entry.bottom) / 2);
    parent->PressButton(1, true);
    parent->PressButton(1, false);
    Idle();
  }
  void Chord(const std::vector<unsigned long>& held, unsigned long keysym) {
    parent->TapChord(held, keysym);
    Idle();
  }

  TempFolder folder;
  InProcessHost host;
  std::optional<X11TestHost> parent;
  platform::RECT entry{};
};

TEST_F(EntryTextProjectTest, HebrewTypedIntoAPanelEntryShowsInItsReadingOrder) {
  // "shalom", typed in its order: shin, lamed, vav, final mem; read from the right.
  const unsigned keys[] = {
      parent->SetKeySymbols({XK_hebrew_shin}), parent->SetKeySymbols({XK_hebrew_lamed}),
      parent->SetKeySymbols({XK_hebrew_waw}), parent->SetKeySymbols({XK_hebrew_finalmem})};
  const std::u16string shown = u"\u05DD\u05D5\u05DC\u05E9";
  ClickEntry();
  for (const unsigned code : keys) {
    parent->TapCode(code);
    Idle();
  }
  Chord({XK_Control_L}, XK_a);
  // Selected in the edit box: the edit box's own colours.
  EXPECT_TRUE(Shows(Screen("edited"), entry,
                    OneByOne(shown, platform::controls::kHighlightTextColour,
                             platform::controls::kHighlightColour)));
  Chord({}, XK_Tab);
  EXPECT_TRUE(Shows(Screen("committed"), entry, OneByOne(shown, kEntryText, kEntryBackground)));
}

TEST_F(EntryTextProjectTest, APasteKeepsWhatTypingCouldPutInThreadTest) {
  {
    using namespace std::string_literals;
    X11SelectionOwner other("CLIPBOARD", "a\0b\tc\x1B\x07\x7F"s);
    ClickEntry();
    Chord({XK_Control_L}, XK_v);
    Chord({}, XK_Tab);
  }
  EXPECT_TRUE(Shows(Screen("pasted"), entry, OneByOne(u"ab c", kEntryText, kEntryBackground)));
}

}  // namespace entry_text_project_test
}  // namespace
}  // namespace quillon::test
