// A hosted plug-in inside quillon.so, driven from a GUI thread and an audio thread as hosts do:
// its audio calls all come from the audio thread, and host calls it makes from a thread of its
// own while it processes are answered without harm: its MIDI from there is refused, the sound
// and the MIDI of the audio thread go on. A thread of its own that keeps calling while the
// project closes touches nothing the close deletes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/files/ModulePath.h"
#include "tests/plugin/hosted/HostedProbe.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/plugin/support/VstPluginRecord.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"

namespace quillon::test {
namespace {
namespace hosted_plugin_threads {

TEST(HostedPluginThreadTest, CallsFromAThreadOfThePluginsOwnAreAnsweredAndItsMidiRefused) {
  TempFolder folder;
  HostedPluginSetup setup{
      .fileName = u"Probe.dll", .library = ReadFileBytes(ProbePath(0)), .midiOut = true};
  const auto bundle = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(HostingProject(setup)),
                                    folder.Path(), "Threads.so");
  InProcessHost host;
  ASSERT_TRUE(host.load(bundle)) << host.error();
  host.start();
  hostedprobe::ProbeRecord& probe = ProbeRecordOf(platform::DataFolderFor(bundle) / "Probe.dll");
  // The silent block of the resume ran on this thread; the audio thread's calls start now.
  probe.processThread = std::thread::id();
  probe.callFromOtherThread = true;
  std::vector<std::vector<float>> played;
  std::thread audio([&] {
    for (int b = 0; b < 6; ++b) {
      AudioBlock block = host.makeBlock(256);
      for (float& s : block.inputs[0]) s = 0.125f;
      const std::vector<MidiEvent> note = {{10, {0x90, 64, 100}}};
      host.run(block, note);
      played.push_back(block.outputs[1]);
    }
  });
  audio.join();
  probe.callFromOtherThread = false;
  EXPECT_GT(probe.otherThreadCalls.load(), 0);
  EXPECT_FALSE(probe.audioThreadChanged.load());
  for (const auto& right : played) EXPECT_EQ(right, std::vector<float>(256, 0.125f));
  std::size_t echoed = 0;
  for (const MidiEvent& e : host.midiFromPlugin()) {
    EXPECT_NE(e.bytes, (std::vector<std::uint8_t>{0x90, 60, 1})) << "MIDI from another thread";
    echoed += e.bytes == std::vector<std::uint8_t>{0x90, 64, 100};
  }
  EXPECT_EQ(echoed, 6u) << "the plug-in's MIDI from the audio thread reaches the host";
}

// A plug-in that allocates in its first block does so when the engine resumes it, on the thread
// that resumes it: a silent block of the engine's size runs there, before any audio thread runs.
TEST(HostedPluginThreadTest, TheFirstBlockRunsSilentlyAtResumeOffTheAudioThread) {
  TempFolder folder;
  HostedPluginSetup setup{.fileName = u"Probe.dll", .library = ReadFileBytes(ProbePath(0))};
  const auto bundle = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(HostingProject(setup)),
                                    folder.Path(), "FirstBlock.so");
  InProcessHost host;
  ASSERT_TRUE(host.load(bundle)) << host.error();
  hostedprobe::ProbeRecord& probe = ProbeRecordOf(platform::DataFolderFor(bundle) / "Probe.dll");
  const std::int32_t blocksBefore = probe.blocks.load();
  std::thread resumer([&] { host.start(); });
  const std::thread::id resumed = resumer.get_id();
  resumer.join();
  EXPECT_EQ(probe.blocks.load(), blocksBefore + 1);
  EXPECT_EQ(probe.processThread.load(), resumed);
  EXPECT_GT(probe.lastBlockSize.load(), 0);
  AudioBlock block = host.makeBlock(256);
  block.inputs[0].assign(256, 0.125f);
  host.run(block);
  EXPECT_EQ(block.outputs[1], std::vector<float>(256, 0.125f)) << "the silent block left no sound";
}

// The plug-in's own thread is never in step with the host: the close deletes the graph (and the
// module that runs the plug-in) while the thread still asks. Under the thread sanitizer any read
// of the deleted module shows; the answers come from what outlives it.
TEST(HostedPluginThreadTest,
     AThreadOfThePluginsOwnCallingWhileTheProjectClosesReadsNoDeletedModule) {
  TempFolder folder;
  HostedPluginSetup setup{.fileName = u"Probe.dll", .library = ReadFileBytes(ProbePath(0))};
  const auto bundle = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(HostingProject(setup)),
                                    folder.Path(), "Closing.so");
  InProcessHost host({.sampleRate = 48000.0});
  ASSERT_TRUE(host.load(bundle)) << host.error();
  host.start();
  hostedprobe::ProbeRecord& probe = ProbeRecordOf(platform::DataFolderFor(bundle) / "Probe.dll");
  probe.keepCalling = true;
  AudioBlock block = host.makeBlock(256);
  host.run(block);
  probe.keepCalling = false;
  // Waits for a round of calls while the graph stands, without putting the thread in step.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (probe.keptSampleRate.load(std::memory_order_relaxed) != 48000 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  ASSERT_EQ(probe.keptSampleRate.load(std::memory_order_relaxed), 48000)
      << "the plug-in's thread was told the running engine's rate";
  host.close();
}

}  // namespace hosted_plugin_threads
}  // namespace
}  // namespace quillon::test
