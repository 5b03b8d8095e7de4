// The plug-in's ticks (of the host's idle calls, or of its own timer when the host never idles)
// only carry what happened to the other side: one script of MIDI, host parameters, programs and
// chunks, played through quillon.so at the same samples, sounds the same whenever the ticks land,
// with the host's calls on one thread and on two.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/TempFolder.h"
#include "tools/demo/DemoProject.h"
#include "tools/projectwriter/ControlParameters.h"
#include "tools/projectwriter/SynthProjects.h"

namespace quillon::test {
namespace {
namespace ticks_and_sound {

using namespace vst2;

constexpr std::int32_t kBlock = 256;
constexpr std::int32_t kBlocks = 600;  // 153,600 samples
constexpr std::int32_t kPrograms = 4;

// A polyphonic voice ("Midi to CV", "Oscillator", "SV Filter", "VCA" shaped by "ADSR") whose
// filter pitch and resonance and envelope level are sliders "Cutoff", "Resonance" and "Volume",
// stored differently in each of four programs, which a "QN Patch Automator" on the host's MIDI
// also selects.
std::vector<std::uint8_t> VoiceProgramsProject() {
  projectwriter::SynthProjectOptions options;
  options.title = u"Voice Programs";
  options.uniqueId = u"QnVp";
  options.filter = true;
  options.programCount = kPrograms;
  options.addition = [](projectwriter::SynthParts& p) {
    constexpr std::size_t kFilterPitch = 1, kFilterResonance = 2, kAdsrLevel = 5;
    constexpr std::size_t kAutomatorMidiIn = 18;
    struct Slider {
      const char16_t* title;
      projectwriter::PlugRecord& input;
      std::vector<float> volts;
    };
    const Slider sliders[] = {
        {u"Cutoff", *p.filter->plugs[kFilterPitch], {7.0f, 5.5f, 8.0f, 6.5f}},
        {u"Resonance", *p.filter->plugs[kFilterResonance], {3.0f, 6.0f, 1.0f, 4.5f}},
        {u"Volume", *p.adsr.plugs[kAdsrLevel], {6.0f, 4.0f, 7.0f, 5.0f}}};
    std::vector<projectwriter::StoredControl> controls;
    std::int32_t left = 10;
    for (const Slider& s : sliders) {
      projectwriter::ModuleRecord& slider = p.r.Module(demo::RegisteredType(p.r, u"Slider", 0x1180),
                                                       s.title, p.handle++, "Ctl_Slider");
      slider.classFields = [left](projectwriter::ArchiveObject& o) {
        o.Rect(left, 10, left + 60, 110);
      };
      left += 70;
      p.r.AddChild(p.top, slider.record);
      p.r.AddChild(p.top,
                   p.r.Wire(demo::RegisteredPin(slider, u"Signal Out", 1), s.input, p.handle++));
      controls.push_back({&slider, s.volts});
    }
    p.top.patchManager = &projectwriter::ControlParameters(p.r.Model(), controls, p.handle);
    projectwriter::ModuleRecord& automator =
        p.r.Module(p.r.PatchAutomatorType(), u"Automator", p.handle++, "CUG2");
    p.r.AddChild(p.top, automator.record);
    p.r.AddChild(p.top, p.r.Wire(*p.midiIn, *automator.plugs[kAutomatorMidiIn], p.handle++));
  };
  return projectwriter::WriteSynthProject(options);
}

enum class Thread { audio, main };
constexpr std::int32_t kCutoff = 0, kResonance = 1, kVolume = 2;  // host indexes, checked

// One host call of the script, made before the block that starts at or after `at`.
struct Call {
  std::int32_t at;
  Thread thread;
  std::function<void(InProcessHost&, std::vector<std::vector<std::uint8_t>>&)> make;
};

Call Value(std::int32_t at, Thread thread, std::int32_t index, float value) {
  return {at, thread, [=](InProcessHost& h, auto&) { h.setParameter(index, value); }};
}
Call Program(std::int32_t at, Thread thread, std::int32_t program) {
  return {at, thread, [=](InProcessHost& h, auto&) { h.dispatch(effSetProgram, 0, program); }};
}
Call Save(std::int32_t at, ChunkKind kind) {
  return {at, Thread::main,
          [=](InProcessHost& h, auto& saved) { saved.push_back(h.getChunk(kind)); }};
}
Call Load(std::int32_t at, std::size_t which, ChunkKind kind) {
  return {at, Thread::main,
          [=](InProcessHost& h, auto& saved) { EXPECT_EQ(h.setChunk(saved.at(which), kind), 1); }};
}

// MIDI program changes and notes, by sample.
struct Note {
  std::int32_t at;
  std::vector<std::uint8_t> bytes;
};

std::vector<Call> Script() {
  const float cutoff0 = 0.7f;  // program 0's stored Cutoff: equal to what the host read before
  return {Value(10000, Thread::audio, kCutoff, 0.3f), Value(20000, Thread::main, kResonance, 0.5f),
          Save(40000, ChunkKind::program), Program(50000, Thread::audio, 1),
          Value(55000, Thread::main, kVolume, 0.4f), Load(60000, 0, ChunkKind::program),
          Value(70000, Thread::audio, kCutoff, 0.35f), Value(70000, Thread::main, kCutoff, 0.5f),
          Save(80000, ChunkKind::bank), Value(90000, Thread::audio, kResonance, 0.25f),
          Program(100000, Thread::main, 0),
          // MIDI program 2 at 110,000.
          Value(112000, Thread::main, kResonance, 0.2f),
          Value(115000, Thread::audio, kCutoff, cutoff0), Program(120000, Thread::main, 3),
          Value(125000, Thread::audio, kVolume, 0.65f), Program(127000, Thread::audio, 3),
          Load(130000, 1, ChunkKind::bank),
          // MIDI program 1 at 135,000.
          Value(137000, Thread::audio, kVolume, 0.55f), Value(140000, Thread::main, kCutoff, 0.6f),
          Program(145000, Thread::main, 2)};
}

std::vector<Note> Notes() {
  std::vector<Note> notes{{110000, {0xC0, 2}}, {135000, {0xC0, 1}}};
  // A new note every 8 blocks; each ends the one before.
  for (std::int32_t b = 0; b < kBlocks; b += 8) {
    const auto key = static_cast<std::uint8_t>(48 + (b / 8) % 12 * 2);
    if (b > 0) notes.push_back({b * kBlock + 17, {0x80, static_cast<std::uint8_t>(key - 2), 0}});
    notes.push_back({b * kBlock + 17, {0x90, key, 100}});
  }
  return notes;
}

// When ticks come: `tickBefore(b)` says whether the host idles (long enough for a tick to be due)
// before the calls and block b; with `twoThreads` the audio thread's calls and the blocks run on a
// thread of their own, the main thread's calls and idles on the test's, in lockstep.
struct Habit {
  const char* name;
  bool twoThreads;
  std::function<bool(std::int32_t)> tickBefore;
};

class TicksAndSoundThreadTest : public testing::Test {
 protected:
  std::filesystem::path Plugin() {
    return BundleForTest(QUILLON_PLUGIN, VoiceProgramsProject(), folder_.Path(), "Voice.so");
  }
  // Every output sample of the script's render, and what the host reads at its end.
  struct Render {
    std::vector<float> sound;
    std::vector<float> parameters;
    std::intptr_t program;
    std::vector<std::uint8_t> bank;
  };
  Render Play(const std::filesystem::path& plugin, const Habit& habit);

  TempFolder folder_;
};

TicksAndSoundThreadTest::Render TicksAndSoundThreadTest::Play(const std::filesystem::path& plugin,
                                                              const Habit& habit) {
  InProcessHost host({.blockSize = kBlock});
  Render render;
  EXPECT_TRUE(host.load(plugin)) << host.error();
  if (host.effect() == nullptr) return render;
  EXPECT_EQ(host.parameterName(kCutoff), "Cutoff");
  EXPECT_EQ(host.parameterName(kResonance), "Resonance");
  EXPECT_EQ(host.parameterName(kVolume), "Volume");
  host.start();
  const std::vector<Call> script = Script();
  const std::vector<Note> notes = Notes();
  std::vector<std::vector<std::uint8_t>> saved;
  // Block b's calls of one thread, in the script's order.
  const auto callsOf = [&](std::int32_t b, Thread thread) {
    for (const Call& c : script) {
      const std::int32_t start = b * kBlock;
      if (c.thread == thread && c.at > start - kBlock && c.at <= start) c.make(host, saved);
    }
  };
  const auto mainStep = [&](std::int32_t b) {
    if (habit.tickBefore(b)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      host.dispatch(effIdle);
    }
    callsOf(b, Thread::main);
  };
  const auto audioStep = [&](std::int32_t b) {
    callsOf(b, Thread::audio);
    std::vector<MidiEvent> events;
    for (const Note& n : notes)
      if (n.at >= b * kBlock && n.at < (b + 1) * kBlock)
        events.push_back({n.at - b * kBlock, n.bytes});
    AudioBlock block = host.makeBlock(kBlock);
    host.run(block, events);
    for (const auto& channel : block.outputs)
      render.sound.insert(render.sound.end(), channel.begin(), channel.end());
  };
  if (habit.twoThreads) {
    // Each thread's calls of block b come after block b - 1 and before block b.
    std::atomic<std::int32_t> mainDone{-1}, audioDone{-1};
    std::thread audio([&] {
      for (std::int32_t b = 0; b < kBlocks; ++b) {
        while (mainDone.load() < b) std::this_thread::yield();
        audioStep(b);
        audioDone.store(b);
      }
    });
    for (std::int32_t b = 0; b < kBlocks; ++b) {
      while (audioDone.load() < b - 1) std::this_thread::yield();
      mainStep(b);
      mainDone.store(b);
    }
    audio.join();
  } else {
    for (std::int32_t b = 0; b < kBlocks; ++b) {
      mainStep(b);
      audioStep(b);
    }
  }
  for (std::int32_t i = 0; i < 3; ++i) render.parameters.push_back(host.getParameter(i));
  render.program = host.dispatch(effGetProgram);
  render.bank = host.getChunk(ChunkKind::bank);
  host.close();
  return render;
}

// The script with no idle calls (the plug-in's own timer ticks when it will), and with the host's
// idle calls ticking just before each call, just after each, and at blocks no call is near: the
// same sound to the last sample, the same values, program and saved bank.
TEST_F(TicksAndSoundThreadTest, OneScriptSoundsTheSameWhereverTheTicksLand) {
  const std::filesystem::path plugin = Plugin();
  const std::vector<Call> script = Script();
  const auto callNear = [script](std::int32_t b, std::int32_t offset) {
    for (const Call& c : script)
      if ((c.at + kBlock - 1) / kBlock + offset == b) return true;
    return false;
  };
  for (const bool twoThreads : {false, true}) {
    const Habit habits[] = {
        {"never idles", twoThreads, [](std::int32_t) { return false; }},
        {"idles before each call", twoThreads, [=](std::int32_t b) { return callNear(b, 0); }},
        {"idles after each call", twoThreads, [=](std::int32_t b) { return callNear(b, 1); }},
        {"idles far from the calls", twoThreads, [](std::int32_t b) { return b % 47 == 23; }}};
    SCOPED_TRACE(twoThreads ? "two threads" : "one thread");
    const Render first = Play(plugin, habits[0]);
    ASSERT_EQ(first.sound.size(), std::size_t{kBlocks} * kBlock * 2);
    for (const Habit& habit : habits) {
      SCOPED_TRACE(habit.name);
      const Render other = Play(plugin, habit);
      ASSERT_EQ(other.sound.size(), first.sound.size());
      std::size_t differs = 0;
      while (differs < first.sound.size() && first.sound[differs] == other.sound[differs])
        ++differs;
      const std::size_t perBlock = std::size_t{kBlock} * 2;
      EXPECT_EQ(differs, first.sound.size())
          << "differs from sample " << differs / perBlock * kBlock + differs % kBlock
          << " of channel " << differs % perBlock / kBlock;
      EXPECT_EQ(other.parameters, first.parameters);
      EXPECT_EQ(other.program, first.program);
      EXPECT_EQ(other.bank, first.bank);
    }
  }
}

}  // namespace ticks_and_sound
}  // namespace
}  // namespace quillon::test
