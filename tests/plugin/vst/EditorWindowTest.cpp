// The editor through quillon.so in a real X server (Xvfb when no display is given), opened as a
// host opens it: inside an X11 window of the host's, driven by effEditIdle. What the screen shows
// is read back and compared with the headless rendering of the same panel; the screenshot is
// written as a PNG. Open and close cycles, two editors at once, a pending paint, a host window
// destroyed first and refused opens leave no window, no X error and the sound untouched.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/gfx/PngDump.h"
#include "platform/gui/HeadlessWindow.h"
#include "platform/vst2/Opcodes.h"
#include "platform/vst2/Records.h"
#include "plugin/editor/qn_vst_editor.h"
#include "tests/plugin/support/EditorProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/LocalProject.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace editor_window_test {

using vst2::effEditClose;
using vst2::effEditGetRect;
using vst2::effEditIdle;
using vst2::effEditOpen;

constexpr std::int32_t kFrames = 64;

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  }

  // A bundle of the editor project, loaded and resumed.
  void Load(InProcessHost& host, const std::string& name, const EditorProjectParts& parts = {}) {
    ASSERT_TRUE(host.load(
        BundleForTest(QUILLON_PLUGIN, WriteEditorProject(parts), folder_.Path(), name + ".so")))
        << host.error();
    host.start();
  }

  static void Idle(InProcessHost& host, int times = 3) {
    for (int i = 0; i < times; ++i) host.dispatch(effEditIdle);
  }

  // The play-through project passes the input to the left output unchanged.
  static void ExpectSoundPasses(InProcessHost& host, float level) {
    AudioBlock block = host.makeBlock(kFrames);
    block.inputs[0].assign(kFrames, level);
    host.run(block);
    EXPECT_EQ(block.outputs[0], block.inputs[0]);
  }

  std::string Log(const std::string& name) const {
    std::ifstream in(folder_.Path() / name / "messages.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void ShowThePanelAsTheHeadlessBackendPaintsIt();

  TempFolder folder_;
};

// The headless rendering reads this process's skin manager, which a skinned project loaded by an
// earlier test in the process would fill: a process of its own.
TEST_F(EditorWindowTest, TheHostWindowShowsThePanelAsTheHeadlessBackendPaintsIt) {
  InFreshProcess([this] { ShowThePanelAsTheHeadlessBackendPaintsIt(); });
}

void EditorWindowTest::ShowThePanelAsTheHeadlessBackendPaintsIt() {
  constexpr std::int32_t kWidth = 300, kHeight = 200;  // across the 128-pixel tiles
  InProcessHost host;
  Load(host, "Pixels", {kWidth, kHeight, u""});
  vst2::ERect* rect = nullptr;
  ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);  // before open
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->right - rect->left, kWidth);
  EXPECT_EQ(rect->bottom - rect->top, kHeight);

  // The same project's panel read in this process, on the headless backend.
  LocalProject local(WriteEditorProject({kWidth, kHeight, u""}), folder_.Path());
  ASSERT_TRUE(local.loaded);
  platform::WindowHandler nobody;
  platform::HeadlessWindow headlessHost(nullptr, {0, 0, kWidth, kHeight}, nobody);
  qn_vst_editor headless(nullptr, local.Top().PanelStructure(), kWidth, kHeight);
  ASSERT_TRUE(headless.OpenIn(headlessHost));
  auto& window = static_cast<platform::HeadlessWindow&>(*headless.View().Wnd());
  window.Pump();
  const auto differing = [&](const platform::Surface& screen) {
    int differ = 0;
    for (std::int32_t y = 0; y < kHeight; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        differ += screen.Pixel(x, y) != window.Pixels().Pixel(x, y);
      }
    }
    return differ;
  };

  X11TestHost parent(kWidth, kHeight);
  ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 1);
  Idle(host);
  ASSERT_EQ(parent.Children().size(), 1u);
  // The editor paints when the server's expose reaches an idle call; a loaded server may be late.
  platform::Surface screen = parent.Grab(kWidth, kHeight);
  int differ = differing(screen);
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       differ != 0 && std::chrono::steady_clock::now() < until; differ = differing(screen)) {
    Idle(host, 1);
    screen = parent.Grab(kWidth, kHeight);
  }
  const std::string png = platform::WritePng(screen, QUILLON_SCREENSHOT_DIR "/editor_window.png");
  std::cout << "screenshot: " << png << '\n';

  int notTiled = 0;
  for (std::int32_t y = 0; y < kHeight; ++y) {
    for (std::int32_t x = 0; x < kWidth; ++x) {
      notTiled +=
          screen.Pixel(x, y) != BackgroundPixel(x % kBackgroundWidth, y % kBackgroundHeight);
    }
  }
  EXPECT_EQ(differ, 0) << "see " << png;
  EXPECT_EQ(notTiled, 0) << "the picture tiles from (0, 0); see " << png;
  headless.close();

  host.dispatch(effEditClose);
  EXPECT_TRUE(parent.Children().empty());
  EXPECT_EQ(parent.Errors(), 0u);
}

TEST_F(EditorWindowTest, OpensAndClosesAHundredTimesWithoutLeftoversWhileTheSoundPasses) {
  InProcessHost host;
  Load(host, "Cycles");
  X11TestHost parent(300, 200);
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 1) << "cycle " << i;
    Idle(host, 1);
    ASSERT_EQ(parent.Children().size(), 1u) << "cycle " << i;
    ExpectSoundPasses(host, 0.01f * static_cast<float>(i % 50));
    host.dispatch(effEditClose);
    ASSERT_TRUE(parent.Children().empty()) << "cycle " << i;
  }
  Idle(host, 1);  // one more idle after close, as some hosts send
  EXPECT_EQ(parent.Errors(), 0u);
  EXPECT_EQ(Log("Cycles").find("did not open"), std::string::npos) << Log("Cycles");
}

TEST_F(EditorWindowTest, TwoInstancesShowTheirEditorsAtOnce) {
  InProcessHost first;
  InProcessHost second;
  Load(first, "First");
  Load(second, "Second");
  X11TestHost parentA(300, 200);
  X11TestHost parentB(300, 200);
  ASSERT_EQ(first.dispatch(effEditOpen, 0, 0, parentA.WindowHandle()), 1);
  ASSERT_EQ(second.dispatch(effEditOpen, 0, 0, parentB.WindowHandle()), 1);
  Idle(first);
  Idle(second);
  EXPECT_EQ(parentA.Children().size(), 1u);
  EXPECT_EQ(parentB.Children().size(), 1u);
  EXPECT_EQ(parentB.Grab(10, 10).Pixel(7, 4), BackgroundPixel(2, 1));
  first.dispatch(effEditClose);
  Idle(second);
  EXPECT_EQ(parentB.Grab(10, 10).Pixel(7, 4), BackgroundPixel(2, 1));  // the other still paints
  second.dispatch(effEditClose);
  EXPECT_TRUE(parentA.Children().empty());
  EXPECT_TRUE(parentB.Children().empty());
  EXPECT_EQ(parentA.Errors() + parentB.Errors(), 0u);
}

TEST_F(EditorWindowTest, ClosesWithAPaintPendingAndAfterTheHostDestroyedItsWindow) {
  InProcessHost host;
  Load(host, "Teardown");
  {
    X11TestHost parent(300, 200);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 1);
    ASSERT_EQ(parent.Children().size(), 1u);
    parent.RequestPaint(parent.Children()[0]);  // the editor has not read it yet
    host.dispatch(effEditClose);
    EXPECT_TRUE(parent.Children().empty());
    EXPECT_EQ(parent.Errors(), 0u);
  }
  for (const bool idleBetween : {false, true}) {
    X11TestHost parent(300, 200);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 1);
    parent.DestroyWindow();  // the editor's window goes with it
    if (idleBetween) Idle(host);
    host.dispatch(effEditClose);
    Idle(host, 1);
    ExpectSoundPasses(host, 0.5f);
    EXPECT_EQ(parent.Errors(), 0u);
  }
  // And the editor opens again in a new window.
  X11TestHost parent(300, 200);
  ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 1);
  Idle(host);
  EXPECT_EQ(parent.Grab(10, 10).Pixel(1, 1), BackgroundPixel(1, 1));
  host.dispatch(effEditClose);
}

TEST_F(EditorWindowTest, RefusesANullOrStaleWindowNoDisplayAndASecondOpen) {
  InProcessHost host;
  Load(host, "Refusals");
  X11TestHost parent(300, 200);
  const unsigned long stale = parent.StaleWindow();
  ExpectSoundPasses(host, 0.25f);
  EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, nullptr), 0);
  EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(stale)), 0);
  {
    const std::string display = std::getenv("DISPLAY");
    setenv("DISPLAY", ":65000", 1);  // nothing listens there
    EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 0);
    setenv("DISPLAY", display.c_str(), 1);
  }
  Idle(host);
  host.dispatch(effEditClose);  // nothing is open: nothing happens
  EXPECT_TRUE(parent.Children().empty());

  ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 1);
  EXPECT_EQ(host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 0);  // twice without close
  Idle(host);
  EXPECT_EQ(parent.Children().size(), 1u);
  ExpectSoundPasses(host, 0.75f);
  host.dispatch(effEditClose);
  EXPECT_TRUE(parent.Children().empty());
  EXPECT_EQ(parent.Errors(), 0u);
  const std::string log = Log("Refusals");
  EXPECT_NE(log.find("The editor did not open: no window was given"), std::string::npos) << log;
  EXPECT_NE(log.find("The editor did not open: the window does not exist"), std::string::npos);
  EXPECT_NE(log.find("The editor did not open: no X display is reachable"), std::string::npos);
  EXPECT_NE(log.find("The editor did not open: it is open already"), std::string::npos);
}

// A project may ask for a 16,384-pixel square editor (1 GB of window pixels): it opens at the
// largest side, 4096, and the log says so (bench_editor_open times the open).
TEST_F(EditorWindowTest, AProjectEditorSizeOfZeroOrPastTheLimitGetsABoundedWindow) {
  constexpr std::int32_t kMax = qn_vst_editor::kMaxSide;
  static_assert(kMax == 4096);
  struct Case {
    std::int32_t width, height, wantWidth, wantHeight;
    const char* logged;
  };
  for (const Case c :
       {Case{0, 0, qn_vst_editor::kDefaultWidth, qn_vst_editor::kDefaultHeight, nullptr},
        Case{20000, 40, kMax, 40, "an editor of 20000 x 40 pixels; it opens at 4096 x 40"},
        Case{16384, 16384, kMax, kMax,
             "an editor of 16384 x 16384 pixels; it opens at 4096 x 4096"},
        Case{-5, 70, qn_vst_editor::kDefaultWidth, 70, nullptr}}) {
    SCOPED_TRACE(c.width);
    const std::string name = "Size" + std::to_string(c.width) + "x" + std::to_string(c.height);
    InProcessHost host;
    Load(host, name, {c.width, c.height, u""});
    vst2::ERect* rect = nullptr;
    ASSERT_EQ(host.dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->right, c.wantWidth);
    EXPECT_EQ(rect->bottom, c.wantHeight);
    X11TestHost parent(64, 64);
    ASSERT_EQ(host.dispatch(effEditOpen, 0, 0, parent.WindowHandle()), 1);
    Idle(host);
    ASSERT_EQ(parent.Children().size(), 1u);
    const X11TestHost::Placement placed = parent.PlacementOf(parent.Children()[0]);
    EXPECT_EQ(placed.width, c.wantWidth);
    EXPECT_EQ(placed.height, c.wantHeight);
    EXPECT_EQ(parent.Grab(4, 4).Pixel(3, 2), BackgroundPixel(3, 2));
    host.dispatch(effEditClose);
    const std::string log = Log(name);
    if (c.logged)
      EXPECT_NE(log.find(std::string("The project asks for ") + c.logged + ", at most 4096 a side"),
                std::string::npos)
          << log;
    else
      EXPECT_EQ(log.find("The project asks for an editor"), std::string::npos) << log;
  }
}

}  // namespace editor_window_test
}  // namespace
}  // namespace quillon::test
