// A hosted plug-in's editor on the project's panel, through quillon.so under X, in the habit of
// hosts that make the plug-in and idle it (effIdle) on one thread and open, idle and close its
// editor on another: every effEditIdle the hosted editor gets comes on the thread it was opened on,
// never on the thread that sends effIdle meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/files/ModulePath.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/VstPluginRecord.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tests/support/X11TestDisplay.h"

namespace quillon::test {
namespace {

TEST(HostedEditorIdleThreadTest, AHostedEditorIsIdledOnlyOnTheThreadItWasOpenedOn) {
  std::string why;
  if (!EnsureTestDisplay(why)) GTEST_SKIP() << "no X server for the editor: " << why;
  TempFolder folder;
  const auto bundle =
      BundleForTest(QUILLON_PLUGIN,
                    WritePlayThroughProject(HostingProject({.fileName = u"Editor.so",
                                                            .library = ReadFileBytes(ProbePath(6)),
                                                            .controlsOnPanel = true})),
                    folder.Path(), "IdleThreads.so");
  InProcessHost host;
  ASSERT_TRUE(host.load(bundle)) << host.error();
  hostedprobe::ProbeRecord& probe = ProbeRecordOf(platform::DataFolderFor(bundle) / "Editor.so");
  probe.drawInParent = probe.drawOnIdle = true;
  host.start();
  host.dispatch(vst2::effIdle);  // this thread idles the plug-in from its start
  std::atomic<bool> closed{false};
  std::thread editor([&] {
    X11TestHost x(640, 480);
    EXPECT_EQ(host.dispatch(vst2::effEditOpen, 0, 0, x.WindowHandle()), 1);
    for (int i = 0; i < 60; ++i) {
      host.dispatch(vst2::effEditIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    host.dispatch(vst2::effEditClose);
    closed.store(true);
  });
  while (!closed.load()) {
    host.dispatch(vst2::effIdle);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  editor.join();
  EXPECT_EQ(probe.editorOpens, 1);
  EXPECT_GT(probe.editorIdles, 0) << "the hosted editor was never idled";
  EXPECT_EQ(probe.editorIdlesElsewhere.load(), 0) << "of " << probe.editorIdles << " idle calls";
  host.close();
}

}  // namespace
}  // namespace quillon::test
