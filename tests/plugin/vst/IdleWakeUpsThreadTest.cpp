// What loaded instances with nothing to do cost our threads, through quillon.so: a plain synth,
// and a project whose recorders, player and command wait for blocks, each resumed and played in
// real time for a moment by a host that then stops (no blocks) and idles them every 20 ms, or
// makes no call at all. Wake-ups are the kernel's count of our named threads' voluntary context
// switches.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/gui/x11/X11Clipboard.h"
#include "platform/threads/PollingWorker.h"
#include "platform/threads/TakeWorker.h"
#include "platform/threads/RecentWork.h"
#include "platform/timer/TimerThread.h"
#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/PlayThroughTest.h"
#include "tests/plugin/support/WaveModulePins.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/RiffFiles.h"
#include "tests/support/ThreadWakeUps.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {
namespace {
namespace idle_wake_ups {

constexpr std::int32_t kIn = 0, kText = 1, kAudio = 5;
constexpr std::int32_t kFrames = 256;
constexpr double kRate = 44100.0;
constexpr auto kMeasured = std::chrono::seconds(1);

std::int64_t OurWakeUps() {
  return ThreadsNamedWakeUps(platform::PollingWorker::kThreadName) +
         ThreadsNamedWakeUps(platform::TakeWorker::kThreadName) +
         ThreadsNamedWakeUps(platform::kTimerThreadName) +
         ThreadsNamedWakeUps(platform::X11Clipboard::kThreadName);
}

// Our threads' wake-ups in kMeasured, the host's main thread meanwhile idling every instance every
// 20 ms when `idle`, else only waiting.
std::int64_t WakeUpsWhileStopped(std::vector<InProcessHost*>& hosts, bool idle) {
  const std::int64_t before = OurWakeUps();
  const auto end = std::chrono::steady_clock::now() + kMeasured;
  while (std::chrono::steady_clock::now() < end) {
    if (idle)
      for (InProcessHost* host : hosts) host->dispatch(vst2::effIdle);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return OurWakeUps() - before;
}

class IdleWakeUpsThreadTest : public PlayThroughTest {};

TEST_F(IdleWakeUpsThreadTest, StoppedInstancesWithRecordersPlayersAndCommandsWakeNoThreadOfOurs) {
  const auto synth =
      BundleForTest(QUILLON_PLUGIN, projectwriter::WriteSynthProject(), folder_.Path(), "Synth.so");
  // The recorders take the host's audio and MIDI until the engine stops; the player plays a file
  // of the data folder; the command's trigger stays low.
  const auto modules = Bundle(
      [](PlayThroughParts& p) {
        ModuleRecord& wave = p.Add(u"Wave Recorder", WaveRecorderPins(), u"Recorder");
        p.Store(*wave.plugs[2], u"take");
        p.Store(*wave.plugs[4], u"0");
        p.Wire(*p.thru.plugs[1], *wave.plugs[0]);
        ModuleRecord& midi = p.Add(u"MIDI Recorder", MidiRecorderPins(), u"Midi");
        p.Store(*midi.plugs[0], u"take");
        p.Wire(p.midiIn, *midi.plugs[1]);
        ModuleRecord& player = p.Add(u"Wave Player", WavePlayerPins(), u"Player");
        p.Store(*player.plugs[4], u"tone.wav");
        p.Wire(*player.plugs[2], *p.after.plugs[0]);
        ModuleRecord& command =
            p.Add(u"OS Command", {{u"Trigger in", kIn, kAudio, 0, u"0"}, {u"Command", kIn, kText}},
                  u"Command");
        p.Store(*command.plugs[1], u"true");
        p.Wire(*p.thru.plugs[1], *command.plugs[0]);
      },
      "Modules");
  std::vector<std::int16_t> tone;
  for (int k = 0; k < 3 * 44100; ++k)
    tone.push_back(static_cast<std::int16_t>(8000 * std::sin(0.05 * k)));
  std::filesystem::create_directories(folder_ / "Modules");
  WriteFileBytes(folder_ / "Modules" / "tone.wav", WavFile(1, 1, 44100, 16, Pcm16(tone)));

  InProcessHost synthHost({.sampleRate = kRate, .blockSize = kFrames});
  InProcessHost modulesHost({.sampleRate = kRate, .blockSize = kFrames});
  ASSERT_TRUE(synthHost.load(synth)) << synthHost.error();
  ASSERT_TRUE(modulesHost.load(modules)) << modulesHost.error();
  std::vector<InProcessHost*> hosts{&synthHost, &modulesHost};
  // Played in real time for a moment, notes and sound on every recorder's way, then stopped.
  for (InProcessHost* host : hosts) host->start();
  float heard = 0.0f;
  for (int b = 0; b < 40; ++b) {
    for (InProcessHost* host : hosts) {
      std::vector<MidiEvent> events;
      if (b % 10 == 0) events.push_back({0, {0x90, 60, 100}});
      if (b % 10 == 5) events.push_back({0, {0x80, 60, 0}});
      AudioBlock block = host->makeBlock(kFrames);
      for (auto& channel : block.inputs) channel.assign(kFrames, 0.1f);
      host->run(block, events);
      for (const auto& channel : block.outputs)
        for (float x : channel) heard = std::max(heard, std::abs(x));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(5800));
  }
  ASSERT_GT(heard, 0.0f) << "the instances play";
  // What the last blocks left (a take's flush, a command's end) is done once our threads sleep
  // for longer than the worker lingers after work; one that kept polling never would.
  ASSERT_TRUE(ThreadsFellAsleep(OurWakeUps,
                                platform::RecentWork::kLinger + std::chrono::milliseconds(100),
                                std::chrono::seconds(10)))
      << "our threads still woke 10 s after the last block";
  const std::int64_t idled = WakeUpsWhileStopped(hosts, true);
  const std::int64_t unattended = WakeUpsWhileStopped(hosts, false);
  RecordProperty("wakeUpsIdled", static_cast<int>(idled));
  RecordProperty("wakeUpsUnattended", static_cast<int>(unattended));
  // A worker that polled at its interval (5 ms) would wake 200 times a second.
  EXPECT_LE(idled, 5) << "while the host idled the stopped instances";
  EXPECT_LE(unattended, 5) << "while the host made no call";
  for (InProcessHost* host : hosts) host->close();
  EXPECT_TRUE(std::filesystem::exists(folder_ / "Modules" / "take.wav"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "Modules" / "take.mid"));
}

}  // namespace idle_wake_ups
}  // namespace
}  // namespace quillon::test
