// quillon.so's editor on an X server that is killed while the editor is open (the host has closed
// its own connection): the editor ends, the host process lives on, plays and saves, and a new
// editor opens on a new server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/gfx/PngDump.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/SliderProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/LeaksIgnored.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

#if defined(__SANITIZE_THREAD__)
// Xlib's XPending, finding the connection lost, unlocks its display's lock once in its error path
// and once more on its way out (the exit handler returns, so that the process lives on). That
// lock is Xlib's own, on a display nobody uses again; nothing else is suppressed.
extern "C" const char* __tsan_default_suppressions() { return "mutex:XPending\n"; }
#endif

namespace quillon::test {
namespace {
namespace editor_lost_display_test {

constexpr std::int32_t kWidth = 320, kHeight = 180;

TEST(EditorLostDisplayThreadTest, AKilledXServerEndsTheEditorButNotTheHost) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  // What Xlib holds for the lost connection can never be freed: its display cannot be closed.
  [[maybe_unused]] const LeaksIgnored lostConnection;
  TempFolder folder;
  InProcessHost host;
  ASSERT_TRUE(
      host.load(BundleForTest(QUILLON_PLUGIN, SliderProject(false), folder.Path(), "Sliders.so")))
      << host.error();
  host.start();
  const auto openEditor = [&](X11TestHost& parent) {
    EXPECT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
    host.dispatch(vst2::effEditIdle);
    return parent.Children().empty() ? 0ul : parent.Children().front();
  };
  const std::string display = std::getenv("DISPLAY");
  {
    OwnXServer doomed;
    ASSERT_TRUE(doomed.Start(why)) << why;
    {
      X11TestHost parent(kWidth, kHeight);
      ASSERT_NE(openEditor(parent), 0u);
    }  // the host's own connection closed (its window went with it)
    doomed.Kill();
    // The editor's next reads find the display gone: the editor ends, the process goes on.
    for (int i = 0; i < 5; ++i) host.dispatch(vst2::effEditIdle);
    host.dispatch(vst2::effEditClose);
  }
  // The host plays and saves.
  host.setParameter(kTone, 0.5f);
  EXPECT_NEAR(SettledSound(host), 0.5f, 1e-4f);
  EXPECT_FALSE(host.getChunk(hosting::ChunkKind::bank).empty());
  host.setParameter(kTone, 0.0f);  // the knob's first frame, which KnobCentre looks for

  // A new editor on a new server shows the panel.
  OwnXServer next;
  ASSERT_TRUE(next.Start(why)) << why;
  {
    X11TestHost parent(kWidth, kHeight);
    ASSERT_NE(openEditor(parent), 0u);
    platform::POINT knob{-1, -1};
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         knob.x < 0 && std::chrono::steady_clock::now() < until;) {
      host.dispatch(vst2::effEditIdle);
      knob = KnobCentre(parent.Grab(kWidth, kHeight));
    }
    EXPECT_GE(knob.x, kToneRect.left)
        << "the knob on the new screen; see "
        << platform::WritePng(parent.Grab(kWidth, kHeight),
                              QUILLON_SCREENSHOT_DIR "/editor_on_a_new_server.png");
    host.dispatch(vst2::effEditClose);
    EXPECT_EQ(parent.Errors(), 0u);
  }
  setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace editor_lost_display_test
}  // namespace
}  // namespace quillon::test
