// The host's audio thread renders blocks while its GUI thread opens, idles and closes the editor
// in a real X server: every block passes the sound through unchanged, whatever the editor does.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/EditorProject.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {
namespace editor_window_thread_test {

TEST(EditorWindowThreadTest, BlocksRenderUnchangedWhileTheEditorOpensAndCloses) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  TempFolder folder;
  InProcessHost host;
  ASSERT_TRUE(
      host.load(BundleForTest(QUILLON_PLUGIN, WriteEditorProject({}), folder.Path(), "Threads.so")))
      << host.error();
  host.start();
  X11TestHost parent(300, 200);

  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  std::atomic<int> wrong{0};
  std::thread audio([&] {
    constexpr std::int32_t kFrames = 128;
    AudioBlock block = host.makeBlock(kFrames);
    for (int n = 0; !done.load() || n < 50; ++n) {
      block.inputs[0].assign(kFrames, 0.001f * static_cast<float>(n % 500));
      host.run(block);
      if (block.outputs[0] != block.inputs[0]) ++wrong;
      ++blocks;
    }
  });
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, parent.WindowHandle()), 1);
    for (int k = 0; k < 3; ++k) host.dispatch(vst2::effEditIdle);
    host.dispatch(vst2::effEditClose);
  }
  done = true;
  audio.join();
  EXPECT_EQ(wrong.load(), 0) << "of " << blocks.load() << " blocks";
  EXPECT_TRUE(parent.Children().empty());
  EXPECT_EQ(parent.Errors(), 0u);
}

}  // namespace editor_window_thread_test
}  // namespace
}  // namespace quillon::test
