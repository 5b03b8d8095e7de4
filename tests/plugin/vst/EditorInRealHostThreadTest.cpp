// quillon.so's editor in a real X server, played with real input (XTest: the server moves the
// pointer, presses, and moves the focus as it would for a user), while the host's GUI thread
// keeps calling idle and its audio thread keeps processing: "Assign Controller" opened from the
// knob's menu is up while both go on, and its answer assigns the controller; typed into while the
// input-method server stops at its first key and dies stopped, no idle call nor a save on another
// thread waits past the bound, and the keys after it assign the controller; with the focus at
// PointerRoot (no window manager) the first drag moves the track bar and the first press drops
// the list down, which stays down. On a panel with a skinned knob, a list, an LED and a meter,
// the patch commands' menu opens "Patch Copy", the save and open file dialogs and, for a damaged
// program file, a message box: each is up while idle calls and blocks go on, and the answer the
// user types takes effect (programs copied, a program file saved and loaded back, nothing changed
// by the damaged file).
#include <gtest/gtest.h>

#include <X11/keysym.h>  // key symbols only: Xlib's macros would clash with the project writer

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <thread>
#include <vector>

#include "platform/gfx/PngDump.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/GainPanelProject.h"
#include "tests/plugin/support/SliderProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11InputMethodServer.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace editor_in_real_host_test {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kWidth = 320, kHeight = 180;
constexpr std::int32_t kBlock = 256;
constexpr unsigned kLeft = 1, kRight = 3;
// The knob's menu: "Learn", "UnLearn", "Edit...", rows of 20 pixels below a 1-pixel border.
constexpr int kEditItemY = 50;
// Where the panel shows the "Level" track bar's thumb at level 0 and the "Wave" drop-down box.
constexpr platform::POINT kThumb{28, 74}, kWaveBox{220, 66};
// A guard only: every wait below ends on a condition long before.
constexpr auto kPatience = std::chrono::seconds(20);

// The host's audio thread: blocks one after another until stopped, counted.
class AudioThread {
 public:
  explicit AudioThread(InProcessHost& host)
      : thread_([this, &host] {
          AudioBlock block = host.makeBlock(kBlock);
          while (!stop_) {
            host.run(block);
            ++blocks_;
          }
        }) {}
  ~AudioThread() {
    stop_ = true;
    thread_.join();
  }
  int Blocks() const { return blocks_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> blocks_{0};
  std::thread thread_;
};

// The host's GUI thread: idle calls until `found` answers something (then that), within the guard.
template <class Found>
auto IdleUntil(InProcessHost& host, Found found) -> decltype(found()) {
  for (const auto until = Clock::now() + kPatience; Clock::now() < until;) {
    host.dispatch(vst2::effEditIdle);
    if (auto thing = found()) return thing;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

// A top-level window that was not there in `before`, other than `besides`.
unsigned long NewTopLevel(X11TestHost& x, const std::vector<unsigned long>& before,
                          unsigned long besides = 0) {
  for (const unsigned long w : x.TopLevelWindows())
    if (w != besides && std::find(before.begin(), before.end(), w) == before.end()) return w;
  return 0;
}

bool Shown(X11TestHost& x, unsigned long window) {
  const std::vector<unsigned long> top = x.TopLevelWindows();
  return std::find(top.begin(), top.end(), window) != top.end();
}

void Click(X11TestHost& x, unsigned long window, int px, int py, unsigned button = kLeft) {
  x.MovePointer(window, px, py);
  x.PressButton(button, true);
  x.PressButton(button, false);
}

struct EditorInRealHostThreadTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    // Without read-outs: their text would take the plug-in's font engine, which stays behind
    // when the host unloads the plug-in.
    ASSERT_TRUE(
        host.load(BundleForTest(QUILLON_PLUGIN, SliderProject(false), folder.Path(), "Sliders.so")))
        << host.error();
    host.start();
  }
  // The editor in a host window on the current display; its window.
  unsigned long OpenEditor(X11TestHost& parent) {
    EXPECT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
    host.dispatch(vst2::effEditIdle);
    return parent.Children().empty() ? 0 : parent.Children().front();
  }

  // A right click on the editor's knob, then its menu's "Edit..." (the last of its items): the
  // "Assign Controller" dialog's window, 0 where it did not come.
  unsigned long OpenAssignController(X11TestHost& parent, unsigned long editor) {
    const platform::POINT knob = KnobCentre(parent.Grab(kWidth, kHeight));
    EXPECT_GE(knob.x, kToneRect.left) << "the knob on the screen";
    const std::vector<unsigned long> before = parent.TopLevelWindows();
    Click(parent, editor, knob.x, knob.y, kRight);
    const unsigned long menu = IdleUntil(host, [&] { return NewTopLevel(parent, before); });
    if (menu == 0) return 0;
    Click(parent, menu, 20, kEditItemY);
    return IdleUntil(host, [&] { return NewTopLevel(parent, before, menu); });
  }

  TempFolder folder;
  InProcessHost host;
};

TEST_F(EditorInRealHostThreadTest, AssignControllerIsUpWhileTheHostIdlesAndPlaysThenAssigns) {
  X11TestHost parent(kWidth, kHeight);
  if (!parent.HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
  const unsigned long editor = OpenEditor(parent);
  ASSERT_NE(editor, 0u);
  const std::vector<std::uint8_t> saved = host.getChunk(hosting::ChunkKind::bank);
  std::unique_ptr<AudioThread> audio = std::make_unique<AudioThread>(host);
  const unsigned long dialog = OpenAssignController(parent, editor);
  ASSERT_NE(dialog, 0u);
  EXPECT_EQ(parent.WindowName(dialog), "Assign Controller");

  // Up while the host goes on: idle returns, call after call, and blocks keep coming.
  const int blocksBefore = audio->Blocks();
  for (int i = 0; i < 20; ++i) host.dispatch(vst2::effEditIdle);
  EXPECT_TRUE(IdleUntil(host, [&] { return audio->Blocks() > blocksBefore + 5; }));
  EXPECT_TRUE(Shown(parent, dialog)) << "the dialog waits for the user meanwhile";

  // The user picks "CC" in the type list (controller 0, the name list's first) and presses OK.
  parent.MovePointer(dialog, 10, 10);  // keys go where the pointer is
  parent.TapKey(XK_Tab);
  parent.TapKey(XK_Tab);
  parent.TapKey(XK_Down);
  parent.TapKey(XK_Return);
  EXPECT_TRUE(IdleUntil(host, [&] { return !Shown(parent, dialog); }));
  audio.reset();
  // The assignment is the knob's now: the host saves it with the bank.
  EXPECT_NE(host.getChunk(hosting::ChunkKind::bank), saved);
  host.dispatch(vst2::effEditClose);
  EXPECT_EQ(parent.Errors(), 0u);
}

TEST_F(EditorInRealHostThreadTest, AssignControllerTypedIntoAsItsServerStopsAndDiesHoldsNoCall) {
  // The dialog keeps the document while its key waits for the server: a save waits that long.
  constexpr std::int64_t kBoundMs = kSanitizerBuild ? 2500 : 1600;
  X11TestHost parent(kWidth, kHeight);
  if (!parent.HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
  X11InputMethodServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << why;
  const unsigned long editor = OpenEditor(parent);
  ASSERT_NE(editor, 0u);
  const std::vector<std::uint8_t> saved = host.getChunk(hosting::ChunkKind::bank);
  const unsigned long dialog = OpenAssignController(parent, editor);
  ASSERT_NE(dialog, 0u);

  // Saves on another thread meanwhile, the longest kept.
  std::atomic<bool> saving{true};
  Clock::duration longestSave{}, longestIdle{};
  std::thread saver([&] {
    while (saving) {
      const Clock::time_point start = Clock::now();
      host.getChunk(hosting::ChunkKind::bank);
      longestSave = std::max(longestSave, Clock::now() - start);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  const auto idleFor = [&](Clock::duration span) {
    for (const auto until = Clock::now() + span; Clock::now() < until;) {
      const Clock::time_point start = Clock::now();
      host.dispatch(vst2::effEditIdle);
      longestIdle = std::max(longestIdle, Clock::now() - start);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  // The dialog's first key goes to a stopped server, which dies 300 ms later.
  server.Stop();
  parent.MovePointer(dialog, 10, 10);  // keys go where the pointer is
  parent.TapKey(XK_Tab);
  idleFor(std::chrono::milliseconds(300));
  server.Kill();
  idleFor(std::chrono::milliseconds(1500));
  saving = false;
  saver.join();
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  EXPECT_LE(ms(longestIdle), kBoundMs) << "the longest idle call, ms";
  EXPECT_LE(ms(longestSave), kBoundMs) << "the longest save, ms";
  // The keys after it pick "CC" in the type list and press OK, as without a server.
  parent.TapKey(XK_Tab);
  parent.TapKey(XK_Down);
  parent.TapKey(XK_Return);
  EXPECT_TRUE(IdleUntil(host, [&] { return !Shown(parent, dialog); }));
  EXPECT_NE(host.getChunk(hosting::ChunkKind::bank), saved) << "the controller assigned";
  host.dispatch(vst2::effEditClose);
}

// The last row of the editor, from `from` down, where `a` and `b` differ; -1 where none does.
int LastChangedRow(const platform::Surface& a, const platform::Surface& b, int from, int left,
                   int right) {
  int last = -1;
  for (int y = from; y < a.Height(); ++y)
    for (int x = left; x < right; ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y)) last = y;
  return last;
}

TEST_F(EditorInRealHostThreadTest, WithTheFocusAtPointerRootTheFirstDragAndPressWork) {
  X11TestHost parent(kWidth, kHeight);
  if (!parent.HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
  parent.FocusPointerRoot();  // as on a display without a window manager
  const unsigned long editor = OpenEditor(parent);
  ASSERT_NE(editor, 0u);
  const platform::Surface closed = parent.Grab(kWidth, kHeight);

  // A drag of the "Level" track bar's thumb (at its bottom: level 0) up by 30 pixels.
  parent.MovePointer(editor, kThumb.x, kThumb.y);
  parent.PressButton(kLeft, true);
  for (int i = 0; i < 3; ++i) host.dispatch(vst2::effEditIdle);  // the focus events come
  parent.MovePointer(editor, kThumb.x, kThumb.y - 30);
  parent.PressButton(kLeft, false);
  EXPECT_TRUE(IdleUntil(host, [&] { return host.getParameter(kLevel) > 0.3f; }))
      << host.getParameter(kLevel) << "; see "
      << platform::WritePng(parent.Grab(kWidth, kHeight),
                            QUILLON_SCREENSHOT_DIR "/slider_at_pointer_root.png");

  // One press on the "Wave" box, and the focus events it brings: the list hangs below the box.
  Click(parent, editor, kWaveBox.x, kWaveBox.y);
  const int listBottom = IdleUntil(host, [&] {
    const int row = LastChangedRow(closed, parent.Grab(kWidth, kHeight), kWaveRect.bottom,
                                   kWaveRect.left, kWaveRect.right);
    return row < 0 ? 0 : row;
  });
  ASSERT_GT(listBottom, kWaveRect.bottom)
      << "the list came down; see "
      << platform::WritePng(parent.Grab(kWidth, kHeight),
                            QUILLON_SCREENSHOT_DIR "/list_at_pointer_root.png");
  for (int i = 0; i < 10; ++i) host.dispatch(vst2::effEditIdle);
  const platform::Surface open = parent.Grab(kWidth, kHeight);
  EXPECT_EQ(LastChangedRow(closed, open, kWaveRect.bottom, kWaveRect.left, kWaveRect.right),
            listBottom)
      << "and stayed down; see "
      << platform::WritePng(open, QUILLON_SCREENSHOT_DIR "/list_at_pointer_root.png");

  // A press on its last row picks another waveform: the host hears of it.
  Click(parent, editor, kWaveBox.x, listBottom - 4);
  EXPECT_TRUE(IdleUntil(host, [&] { return host.getParameter(kWave) > 0.0f; }))
      << host.getParameter(kWave);
  host.dispatch(vst2::effEditClose);
  EXPECT_EQ(parent.Errors(), 0u);
}

// ---- The patch commands' dialogs and a message box ----

// The patch commands' menu: "Copy Patch", "Load Inst", "Save Inst", rows of 20 pixels.
constexpr int kCopyPatchItemY = 10, kLoadInstItemY = 30, kSaveInstItemY = 50;

// The centre of what shows `colour`; (-1, -1) when nothing does.
platform::POINT CentreOf(const platform::Surface& screen, std::uint32_t colour) {
  int left = screen.Width(), top = screen.Height(), right = -1, bottom = -1;
  for (int y = 0; y < screen.Height(); ++y)
    for (int x = 0; x < screen.Width(); ++x)
      if ((screen.Pixel(x, y) & 0xFFFFFF) == colour) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
      }
  if (right < 0) return {-1, -1};
  return {(left + right) / 2, (top + bottom) / 2};
}

struct PatchDialogsInRealHostThreadTest : ::testing::Test {
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
    const auto library =
        BundleForTest(QUILLON_PLUGIN, WriteGainPanelProject(true), folder.Path(), "Gain.so");
    ASSERT_TRUE(host.load(library)) << host.error();
    host.start();
    dataFolder = library.parent_path() / library.stem();
    std::filesystem::create_directories(dataFolder);
    parent = std::make_unique<X11TestHost>(kGainPanelWidth, kGainPanelHeight);
    if (!parent->HasRealInput()) GTEST_SKIP() << "the X server has no XTest";
    ASSERT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent->WindowHandle()), 1);
    editor = IdleUntil(
        host, [&] { return parent->Children().empty() ? 0ul : parent->Children().front(); });
    ASSERT_NE(editor, 0u);
    button = IdleUntil(host, [&] {
      const platform::POINT at = CentreOf(Screen(), kPatchMenuColour);
      return at.x < 0 ? std::optional<platform::POINT>() : std::optional(at);
    });
    ASSERT_TRUE(button) << "the patch commands' image; see "
                        << platform::WritePng(Screen(),
                                              QUILLON_SCREENSHOT_DIR "/patch_commands_panel.png");
    audio = std::make_unique<AudioThread>(host);
  }
  void TearDown() override {
    audio.reset();
    if (parent) {
      host.dispatch(vst2::effEditClose);
      EXPECT_EQ(parent->Errors(), 0u);
    }
  }
  platform::Surface Screen() { return parent->Grab(kGainPanelWidth, kGainPanelHeight); }

  // Picks the menu row at `itemY` with real presses; the dialog that comes up, named `caption`.
  unsigned long Command(int itemY, const std::string& caption) {
    const std::vector<unsigned long> before = parent->TopLevelWindows();
    Click(*parent, editor, button->x, button->y, kRight);
    const unsigned long menu = IdleUntil(host, [&] { return NewTopLevel(*parent, before); });
    if (menu == 0) return 0;
    Click(*parent, menu, 20, itemY);
    const unsigned long dialog =
        IdleUntil(host, [&] { return NewTopLevel(*parent, before, menu); });
    EXPECT_EQ(dialog ? parent->WindowName(dialog) : std::string(), caption);
    if (dialog) parent->MovePointer(dialog, 10, 10);  // keys go where the pointer is
    return dialog;
  }
  // Whoever waits for `window` holds nobody: idle calls return, call after call, blocks keep
  // coming, and the window is still up.
  void UpWhileTheHostGoesOn(unsigned long window) {
    const int blocks = audio->Blocks();
    for (int i = 0; i < 20; ++i) host.dispatch(vst2::effEditIdle);
    EXPECT_TRUE(IdleUntil(host, [&] { return audio->Blocks() > blocks + 5; }));
    EXPECT_TRUE(Shown(*parent, window)) << "it waits for the user meanwhile";
  }
  bool Gone(unsigned long window) {
    return IdleUntil(host, [&] { return !Shown(*parent, window); });
  }
  void Type(const std::string& text) {
    for (const char c : text) parent->TapKey(static_cast<unsigned char>(c));
  }
  // The knob's parameter in `program`, as the host reads it.
  float KnobIn(std::int32_t program) {
    host.dispatch(vst2::effSetProgram, 0, program);
    return host.getParameter(0);
  }

  TempFolder folder;
  InProcessHost host;
  std::filesystem::path dataFolder;
  std::unique_ptr<X11TestHost> parent;
  unsigned long editor = 0;
  std::optional<platform::POINT> button;
  std::unique_ptr<AudioThread> audio;
};

TEST_F(PatchDialogsInRealHostThreadTest, PatchCopyIsUpWhileTheHostGoesOnThenCopiesTheRange) {
  host.setParameter(0, 0.7f);  // program 0's knob
  const unsigned long dialog = Command(kCopyPatchItemY, "Patch Copy");
  ASSERT_NE(dialog, 0u);
  UpWhileTheHostGoesOn(dialog);
  // The focus starts on Copy; the edits hold 2 (the program after the current one): 3 to 5.
  parent->TapKey(XK_Tab);
  parent->TapKey(XK_BackSpace);
  Type("3");
  parent->TapKey(XK_Tab);
  parent->TapKey(XK_BackSpace);
  Type("5");
  parent->TapKey(XK_Return);
  ASSERT_TRUE(Gone(dialog));
  audio.reset();
  for (std::int32_t program = 1; program < 6; ++program) {
    const bool copied = program >= 2 && program <= 4;
    EXPECT_NEAR(KnobIn(program), copied ? 0.7f : 0.0f, 1e-4f) << "program " << program;
    EXPECT_EQ(host.text(vst2::effGetProgramNameIndexed, program).text.starts_with("(Copy "), copied)
        << "program " << program;
  }
}

TEST_F(PatchDialogsInRealHostThreadTest, TheFileDialogsAreUpWhileTheHostGoesOnThenSaveAndLoad) {
  host.setParameter(0, 0.7f);
  unsigned long dialog = Command(kSaveInstItemY, "Save As");
  ASSERT_NE(dialog, 0u);
  UpWhileTheHostGoesOn(dialog);
  for (int i = 0; i < 80; ++i) parent->TapKey(XK_BackSpace);  // the proposed name
  Type("kept");
  parent->TapKey(XK_Return);
  ASSERT_TRUE(Gone(dialog));
  EXPECT_TRUE(std::filesystem::is_regular_file(dataFolder / "kept.fxp"));

  host.setParameter(0, 0.2f);
  dialog = Command(kLoadInstItemY, "Open");
  ASSERT_NE(dialog, 0u);
  UpWhileTheHostGoesOn(dialog);
  EXPECT_NEAR(host.getParameter(0), 0.2f, 1e-4f) << "nothing loaded before the user answers";
  parent->TapKey(XK_Tab);  // from the name to the listing: "..", then the file
  parent->TapKey(XK_Down);
  parent->TapKey(XK_Down);
  parent->TapKey(XK_Return);
  ASSERT_TRUE(Gone(dialog));
  EXPECT_TRUE(IdleUntil(host, [&] { return std::abs(host.getParameter(0) - 0.7f) < 1e-4f; }))
      << "the saved program is back: " << host.getParameter(0);

  // Saving over it asks first: after one Save the dialog is up and the file as it was; the
  // second replaces it.
  const auto bytes = [&] {
    std::ifstream in(dataFolder / "kept.fxp", std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
  };
  const std::vector<char> kept = bytes();
  host.setParameter(0, 0.4f);
  dialog = Command(kSaveInstItemY, "Save As");
  ASSERT_NE(dialog, 0u);
  for (int i = 0; i < 80; ++i) parent->TapKey(XK_BackSpace);
  Type("kept");
  parent->TapKey(XK_Return);
  UpWhileTheHostGoesOn(dialog);
  EXPECT_EQ(bytes(), kept);
  parent->TapKey(XK_Return);
  ASSERT_TRUE(Gone(dialog));
  EXPECT_NE(bytes(), kept);
}

TEST_F(PatchDialogsInRealHostThreadTest, ADamagedProgramFilesMessageBoxIsUpThenOkChangesNothing) {
  std::ofstream(dataFolder / "damaged.fxp") << "CcnK but nothing more";
  host.setParameter(0, 0.3f);
  const std::vector<unsigned long> before = parent->TopLevelWindows();
  const unsigned long dialog = Command(kLoadInstItemY, "Open");
  ASSERT_NE(dialog, 0u);
  parent->TapKey(XK_Tab);
  parent->TapKey(XK_Down);
  parent->TapKey(XK_Down);
  parent->TapKey(XK_Return);
  // The box may take the window id the dialog had (a new connection reuses a closed one's ids):
  // it is told by its name.
  const unsigned long box = IdleUntil(host, [&] {
    const unsigned long w = NewTopLevel(*parent, before);
    return w && parent->WindowName(w) != "Open" ? w : 0ul;
  });
  ASSERT_NE(box, 0u) << "the damaged file is reported";
  UpWhileTheHostGoesOn(box);
  parent->MovePointer(box, 10, 10);
  parent->TapKey(XK_Return);  // its only button, OK
  ASSERT_TRUE(Gone(box));
  for (int i = 0; i < 10; ++i) host.dispatch(vst2::effEditIdle);
  EXPECT_NEAR(host.getParameter(0), 0.3f, 1e-4f) << "the program is as it was";
  EXPECT_TRUE(std::filesystem::is_regular_file(dataFolder / "damaged.fxp"));
}

}  // namespace editor_in_real_host_test
}  // namespace
}  // namespace quillon::test
