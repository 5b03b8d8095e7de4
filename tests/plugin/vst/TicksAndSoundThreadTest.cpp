// The plug-in's ticks (of the host's idle calls, or of its own timer when the host never idles)
// only carry what happened to the other side: one script of MIDI, host parameters, programs and
// chunks, played through quillon.so at the same samples, sounds the same whenever the ticks land,
// with the host's calls on one thread, on two and on three, where programs rebuild the engine too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/SanitizerBuild.h"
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
// Where programs rebuild the engine, the live host's blocks are longer: its new engine takes over
// at the block after the fade when the rebuild is done within one block, which a loaded machine
// may not give a block of 256 samples (the sanitizers' slower blocks keep the script short).
constexpr std::int32_t kRestartBlock = kSanitizerBuild ? 4096 : 1024;
constexpr std::int32_t kRestartFrames = 90112;  // two seconds: 88 blocks, or 22 under a sanitizer
constexpr std::int32_t kPrograms = 4;
constexpr std::uint8_t kVolumeCc = 7;       // learnt by the Volume slider where programs restart
constexpr std::uint8_t kResonanceNrpn = 1;  // learnt by the Resonance slider there

// A polyphonic voice ("Midi to CV", "Oscillator", "SV Filter", "VCA" shaped by "ADSR") whose
// filter pitch and resonance and envelope level are sliders "Cutoff", "Resonance" and "Volume",
// stored differently in each of four programs, which a "QN Patch Automator" on the host's MIDI
// also selects. With `restarts`, the programs differ in Polyphony too (selecting one of another
// limit rebuilds the engine), MIDI CC 7 moves the Volume and NRPN 1 the Resonance.
std::vector<std::uint8_t> VoiceProgramsProject(bool restarts) {
  projectwriter::SynthProjectOptions options;
  options.title = u"Voice Programs";
  options.uniqueId = u"QnVp";
  options.filter = true;
  options.programCount = kPrograms;
  options.addition = [restarts](projectwriter::SynthParts& p) {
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
    if (restarts) {
      controls[1].automation = 0x04000000 + kResonanceNrpn;
      controls[2].automation = 0x02000000 + kVolumeCc;
    }
    const projectwriter::StoredPolyphony polyphony{restarts ? p.top.record : nullptr, {4, 8, 4, 6}};
    p.top.patchManager =
        &projectwriter::ControlParameters(p.r.Model(), controls, p.handle, polyphony);
    projectwriter::ModuleRecord& automator =
        p.r.Module(p.r.PatchAutomatorType(), u"Automator", p.handle++, "CUG2");
    p.r.AddChild(p.top, automator.record);
    p.r.AddChild(p.top, p.r.Wire(*p.midiIn, *automator.plugs[kAutomatorMidiIn], p.handle++));
  };
  return projectwriter::WriteSynthProject(options);
}

enum class Thread { audio, main, third };
constexpr std::int32_t kCutoff = 0, kResonance = 1, kVolume = 2;  // host indexes, checked

// One host call of the script, made before the block that starts at or after `at`.
struct Call {
  std::int32_t at;
  Thread thread;
  std::function<void(InProcessHost&, std::vector<std::vector<std::uint8_t>>&)> make;
  bool saves = false;     // a chunk
  bool restarts = false;  // a program or a chunk: may ask for a rebuild
};

Call Value(std::int32_t at, Thread thread, std::int32_t index, float value) {
  return {at, thread, [=](InProcessHost& h, auto&) { h.setParameter(index, value); }};
}
Call Program(std::int32_t at, Thread thread, std::int32_t program) {
  return {at, thread, [=](InProcessHost& h, auto&) { h.dispatch(effSetProgram, 0, program); },
          false, true};
}
Call Save(std::int32_t at, ChunkKind kind) {
  return {at, Thread::main,
          [=](InProcessHost& h, auto& saved) { saved.push_back(h.getChunk(kind)); }, true};
}
Call Load(std::int32_t at, std::size_t which, ChunkKind kind) {
  return {at, Thread::main,
          [=](InProcessHost& h, auto& saved) { EXPECT_EQ(h.setChunk(saved.at(which), kind), 1); },
          false, true};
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

// With programs of different Polyphony, on three threads: each MIDI program change (one of them to
// a program of the same limit) followed by host calls, learnt CC moves among them.
std::vector<Call> RestartScript() {
  const auto Third = [](std::int32_t at, std::int32_t index, float value) {
    return Value(at, Thread::third, index, value);
  };
  return {
      Value(4000, Thread::audio, kCutoff, 0.3f), Value(8000, Thread::main, kResonance, 0.5f),
      Third(10000, kVolume, 0.45f), Save(12000, ChunkKind::program),
      Program(15000, Thread::third, 1), Value(15000, Thread::audio, kCutoff, 0.35f),
      Value(20000, Thread::main, kVolume, 0.4f), Load(22000, 0, ChunkKind::program),
      Program(26000, Thread::audio, 0), Value(26000, Thread::main, kCutoff, 0.6f),
      // MIDI program 3 at 30,000.
      Value(30500, Thread::audio, kCutoff, 0.77f), Value(31000, Thread::main, kResonance, 0.33f),
      Third(31000, kVolume, 0.6f),
      // CC 7 at 35,000 and 36,000.
      Save(38000, ChunkKind::bank), Third(42000, kCutoff, 0.55f), Program(45000, Thread::audio, 2),
      Value(47000, Thread::main, kVolume, 0.5f), Load(50000, 1, ChunkKind::bank),
      // MIDI program 1 at 52,000.
      Value(52300, Thread::audio, kResonance, 0.18f), Value(52300, Thread::main, kCutoff, 0.95f),
      // CC 7 at 56,000.
      Program(58000, Thread::third, 0), Value(58000, Thread::audio, kVolume, 0.25f),
      Save(62000, ChunkKind::program),
      // MIDI program 2 at 65,000.
      Third(65200, kCutoff, 0.42f), Program(70000, Thread::main, 1),
      Third(70000, kResonance, 0.66f), Load(74000, 2, ChunkKind::program),
      // MIDI program 3 at 78,000.
      Value(78100, Thread::main, kCutoff, 0.8f), Value(78400, Thread::audio, kCutoff, 0.2f),
      Program(82000, Thread::third, 2), Value(82000, Thread::audio, kVolume, 0.7f),
      Save(84000, ChunkKind::bank)};
}

// MIDI program changes and CC moves at fixed samples, and notes: one every 8 blocks of `block`.
std::vector<Note> Notes(bool restarts, std::int32_t block, std::int32_t blocks) {
  std::vector<Note> notes = restarts ? std::vector<Note>{{30000, {0xC0, 3}},
                                                         {35000, {0xB0, kVolumeCc, 100}},
                                                         {36000, {0xB0, kVolumeCc, 30}},
                                                         {52000, {0xC0, 1}},
                                                         {56000, {0xB0, kVolumeCc, 64}},
                                                         {65000, {0xC0, 2}},
                                                         {78000, {0xC0, 3}}}
                                     : std::vector<Note>{{110000, {0xC0, 2}}, {135000, {0xC0, 1}}};
  // A new note every 8 blocks; each ends the one before.
  for (std::int32_t b = 0; b < blocks; b += 8) {
    const auto key = static_cast<std::uint8_t>(48 + (b / 8) % 12 * 2);
    if (b > 0) notes.push_back({b * block + 17, {0x80, static_cast<std::uint8_t>(key - 2), 0}});
    notes.push_back({b * block + 17, {0x90, key, 100}});
  }
  return notes;
}

// When ticks come: `tickBefore(b)` says whether the host idles (long enough for a tick to be due)
// before the calls and block b, `idleEveryMs` idles on the clock; with `twoThreads` the audio
// thread's calls and the blocks run on a thread of their own, the main thread's calls and idles on
// the test's, in lockstep, at `pace` times real time (0: as fast as they run; paced, the main
// thread's calls come half a block before the block they precede); `offline`: the host says it
// renders offline (no deadline: a rebuild is waited for).
struct Habit {
  const char* name;
  bool twoThreads;
  std::function<bool(std::int32_t)> tickBefore;
  int idleEveryMs = 0;
  double pace = 0.0;
  bool offline = false;
};

class TicksAndSoundThreadTest : public testing::Test {
 public:
  // Every output sample of the script's render, and what the host reads at its end.
  struct Render {
    std::vector<float> sound;
    std::vector<float> parameters;
    std::intptr_t program;
    std::vector<std::uint8_t> bank;
    std::vector<std::vector<std::uint8_t>> saved;
    std::int32_t block = 0;  // the host's block size
    // When each block began and returned, in seconds from the first.
    std::vector<double> blockStarts, blockEnds;
  };

 protected:
  std::filesystem::path Plugin(bool restarts) {
    return BundleForTest(QUILLON_PLUGIN, VoiceProgramsProject(restarts), folder_.Path(),
                         restarts ? "Restarts.so" : "Voice.so");
  }
  Render Play(const std::filesystem::path& plugin, const Habit& habit, bool restarts = false);

  TempFolder folder_;
};

TicksAndSoundThreadTest::Render TicksAndSoundThreadTest::Play(const std::filesystem::path& plugin,
                                                              const Habit& habit, bool restarts) {
  const std::int32_t frames = restarts ? kRestartBlock : kBlock;  // a block
  const std::int32_t blocks = restarts ? kRestartFrames / frames : kBlocks;
  InProcessHost host(
      {.blockSize = frames, .processLevel = habit.offline ? kVstProcessLevelOffline : 0});
  Render render;
  render.block = frames;
  EXPECT_TRUE(host.load(plugin)) << host.error();
  if (host.effect() == nullptr) return render;
  EXPECT_EQ(host.parameterName(kCutoff), "Cutoff");
  EXPECT_EQ(host.parameterName(kResonance), "Resonance");
  EXPECT_EQ(host.parameterName(kVolume), "Volume");
  host.start();
  const std::vector<Call> script = restarts ? RestartScript() : Script();
  const std::vector<Note> notes = Notes(restarts, frames, blocks);
  std::vector<std::vector<std::uint8_t>>& saved = render.saved;
  // Block b's calls of one thread, in the script's order.
  const auto callsOf = [&](std::int32_t b, Thread thread) {
    for (const Call& c : script) {
      const std::int32_t start = b * frames;
      if (c.thread == thread && c.at > start - frames && c.at <= start) c.make(host, saved);
    }
  };
  using Clock = std::chrono::steady_clock;
  const Clock::time_point begun = Clock::now();
  Clock::time_point idled = begun;
  // At `pace`, the time the host's clock reaches `blocks` blocks.
  const auto paced = [&](double blocks) {
    std::this_thread::sleep_until(
        begun + std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(blocks * frames / (44100.0 * habit.pace))));
  };
  const auto mainStep = [&](std::int32_t b) {
    // A playing host's main thread calls while the blocks play, not the moment one ends.
    if (habit.pace > 0.0) paced(b - 0.5);
    if (habit.tickBefore(b)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      host.dispatch(effIdle);
    }
    if (habit.idleEveryMs > 0 &&
        Clock::now() - idled >= std::chrono::milliseconds(habit.idleEveryMs)) {
      idled = Clock::now();
      host.dispatch(effIdle);
    }
    callsOf(b, Thread::main);
    const auto third = [&](const Call& c) {
      return c.thread == Thread::third && c.at > (b - 1) * frames && c.at <= b * frames;
    };
    if (std::any_of(script.begin(), script.end(), third))
      std::thread([&] { callsOf(b, Thread::third); }).join();
  };
  const auto audioStep = [&](std::int32_t b) {
    if (habit.pace > 0.0) paced(b);
    callsOf(b, Thread::audio);
    std::vector<MidiEvent> events;
    for (const Note& n : notes)
      if (n.at >= b * frames && n.at < (b + 1) * frames)
        events.push_back({n.at - b * frames, n.bytes});
    AudioBlock block = host.makeBlock(frames);
    render.blockStarts.push_back(std::chrono::duration<double>(Clock::now() - begun).count());
    host.run(block, events);
    render.blockEnds.push_back(std::chrono::duration<double>(Clock::now() - begun).count());
    for (const auto& channel : block.outputs)
      render.sound.insert(render.sound.end(), channel.begin(), channel.end());
  };
  if (habit.twoThreads) {
    // Each thread's calls of block b come after block b - 1 and before block b.
    std::atomic<std::int32_t> mainDone{-1}, audioDone{-1};
    std::thread audio([&] {
      for (std::int32_t b = 0; b < blocks; ++b) {
        while (mainDone.load() < b) std::this_thread::yield();
        audioStep(b);
        audioDone.store(b);
      }
    });
    for (std::int32_t b = 0; b < blocks; ++b) {
      while (audioDone.load() < b - 1) std::this_thread::yield();
      mainStep(b);
      mainDone.store(b);
    }
    audio.join();
  } else {
    for (std::int32_t b = 0; b < blocks; ++b) {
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

void ExpectSameState(const TicksAndSoundThreadTest::Render& first,
                     const TicksAndSoundThreadTest::Render& other) {
  EXPECT_EQ(other.parameters, first.parameters);
  EXPECT_EQ(other.program, first.program);
  EXPECT_TRUE(other.bank == first.bank) << "the bank saved at the end differs";
}

void ExpectSameChunksSaved(const TicksAndSoundThreadTest::Render& first,
                           const TicksAndSoundThreadTest::Render& other) {
  ASSERT_EQ(other.saved.size(), first.saved.size());
  for (std::size_t i = 0; i < first.saved.size(); ++i)
    EXPECT_TRUE(other.saved[i] == first.saved[i]) << "chunk " << i << " saved differs";
}

void ExpectSame(const TicksAndSoundThreadTest::Render& first,
                const TicksAndSoundThreadTest::Render& other) {
  ASSERT_EQ(other.sound.size(), first.sound.size());
  std::size_t differs = 0;
  while (differs < first.sound.size() && first.sound[differs] == other.sound[differs]) ++differs;
  const std::size_t block = static_cast<std::size_t>(first.block);
  const std::size_t perBlock = block * 2;
  std::size_t same = first.sound.size();
  while (same > differs && first.sound[same - 1] == other.sound[same - 1]) --same;
  EXPECT_EQ(differs, first.sound.size())
      << "differs from sample " << differs / perBlock * block + differs % block << " of channel "
      << differs % perBlock / block << " to sample " << same / perBlock * block;
  ExpectSameState(first, other);
}

// The blocks in which the restart script asks for a rebuild (a program or chunk of the host's, or
// a MIDI program change), each the first block to follow the request.
std::vector<std::size_t> AskedRestarts(std::int32_t block, std::int32_t blocks) {
  std::vector<std::size_t> asked;
  for (const Call& c : RestartScript())
    if (c.restarts) asked.push_back(static_cast<std::size_t>((c.at + block - 1) / block));
  for (const Note& n : Notes(true, block, blocks))
    if ((n.bytes[0] & 0xF0) == 0xC0) asked.push_back(static_cast<std::size_t>(n.at / block));
  return asked;
}

// A live host may hear silence only from a rebuild the script asked for: from the block that asks
// through the old engine's 50-ms fade (a block more for the request to reach the DSP side), and
// after it while the rebuild is promised: within one block of the live host's, or of its length
// at real time where the host runs faster, which is what a loaded machine gives it
// (kRestartBlock). `silent` gets the blocks of such silence.
testing::AssertionResult SilentOnlyFromAskedRestarts(const TicksAndSoundThreadTest::Render& first,
                                                     const TicksAndSoundThreadTest::Render& live,
                                                     std::vector<std::size_t>& silent) {
  constexpr double kFadeSeconds = 0.05, kRate = 44100.0;
  const double promise = kRestartBlock / kRate;
  const std::size_t perBlock = static_cast<std::size_t>(first.block) * 2;
  const std::size_t blocks = first.sound.size() / perBlock;
  if (live.sound.size() != first.sound.size() || live.blockStarts.size() != blocks ||
      live.blockEnds.size() != blocks)
    return testing::AssertionFailure() << "the live render is not as long as the offline one";
  const std::size_t fadeBlocks =
      static_cast<std::size_t>(kFadeSeconds * kRate) / static_cast<std::size_t>(first.block) + 2;
  const std::vector<std::size_t> asked =
      AskedRestarts(first.block, static_cast<std::int32_t>(blocks));
  // How long after the nearest fade asked for before it block b began (0 within one or in the
  // block after it); none where no restart was asked for before it.
  const auto afterFade = [&](std::size_t b) {
    double after = -1.0;
    for (const std::size_t r : asked) {
      if (b < r) continue;
      const std::size_t faded = std::min(r + fadeBlocks, blocks - 1);
      const double t = b <= faded + 1 ? 0.0 : live.blockStarts[b] - live.blockEnds[faded];
      after = after < 0.0 ? t : std::min(after, t);
    }
    return after;
  };
  const auto at = [perBlock](const std::vector<float>& sound, std::size_t b) {
    return sound.begin() + static_cast<std::ptrdiff_t>(b * perBlock);
  };
  silent.clear();
  double latest = 0.0;  // the latest silence after a fade, in seconds of the host's clock
  for (std::size_t b = 0; b < blocks; ++b) {
    if (std::equal(at(first.sound, b), at(first.sound, b + 1), at(live.sound, b)) ||
        !std::all_of(at(live.sound, b), at(live.sound, b + 1), [](float v) { return v == 0.0f; }))
      continue;
    const double after = afterFade(b);
    if (after < 0.0)
      return testing::AssertionFailure()
             << "block " << b << " is silent before any restart was asked for";
    if (after > promise)
      return testing::AssertionFailure()
             << "block " << b << " is silent " << after * 1000.0 << " ms after a restart's fade, "
             << "longer than " << promise * 1000.0 << " ms";
    latest = std::max(latest, after);
    silent.push_back(b);
  }
  std::printf("%zu silent blocks by a restart, the latest %.1f ms after a fade\n", silent.size(),
              latest * 1000.0);
  return testing::AssertionSuccess();
}

// A live host's render, where a rebuild later than its block or than the host's measured lead
// leaves silence and the MIDI of the silent blocks is not heard. Silence comes only from a restart
// asked for, bounded (above); each other block sounds as the offline render's, or the two differ
// at most kSettle blocks from a restart's silence: after it, until the next note has started and
// the release of the one before it, which the silence may have swallowed, has passed; before it,
// where a restart asked for while the one before was still being rebuilt took the engine as it
// was. A program change or controller of the script's MIDI in a silent block that near a
// restart's silence may not have been heard: the chunks saved before the first such message are
// the same, and the values, program and bank at the end where there is none.
void ExpectLiveSame(const TicksAndSoundThreadTest::Render& first,
                    const TicksAndSoundThreadTest::Render& live) {
  constexpr std::size_t kSettle = 16;  // two notes' time
  std::vector<std::size_t> restarts;
  ASSERT_TRUE(SilentOnlyFromAskedRestarts(first, live, restarts));
  const std::size_t perBlock = static_cast<std::size_t>(first.block) * 2;
  const std::size_t blocks = first.sound.size() / perBlock;
  const auto at = [perBlock](const std::vector<float>& sound, std::size_t b) {
    return sound.begin() + static_cast<std::ptrdiff_t>(b * perBlock);
  };
  std::vector<std::size_t> differ;
  for (std::size_t b = 0; b < blocks; ++b) {
    if (!std::equal(at(first.sound, b), at(first.sound, b + 1), at(live.sound, b)) &&
        !std::binary_search(restarts.begin(), restarts.end(), b))
      differ.push_back(b);
  }
  const auto nearRestart = [&](std::size_t b) {
    return std::any_of(restarts.begin(), restarts.end(),
                       [b](std::size_t r) { return (r < b ? b - r : r - b) <= kSettle; });
  };
  std::printf("%zu of %zu blocks differ, %zu silent by a restart\n", differ.size(), blocks,
              restarts.size());
  for (const std::size_t b : differ)
    ASSERT_TRUE(nearRestart(b)) << "block " << b << " differs far from any restart's silence";
  // The first sample from which the script's MIDI may not have been heard.
  std::int32_t heard = static_cast<std::int32_t>(blocks) * first.block;
  for (const Note& n : Notes(true, first.block, static_cast<std::int32_t>(blocks))) {
    const auto b = static_cast<std::size_t>(n.at / first.block);
    const int kind = n.bytes[0] & 0xF0;
    if (kind != 0x80 && kind != 0x90 && std::binary_search(restarts.begin(), restarts.end(), b) &&
        nearRestart(b))
      heard = std::min(heard, static_cast<std::int32_t>(b) * first.block);
  }
  ASSERT_EQ(live.saved.size(), first.saved.size());
  std::size_t saved = 0;
  for (const Call& c : RestartScript()) {
    if (!c.saves) continue;
    if (c.at < heard) {
      EXPECT_TRUE(live.saved[saved] == first.saved[saved]) << "chunk " << saved << " saved differs";
    }
    ++saved;
  }
  if (heard == static_cast<std::int32_t>(blocks) * first.block) ExpectSameState(first, live);
}

// The script with no idle calls (the plug-in's own timer ticks when it will), and with the host's
// idle calls ticking just before each call, just after each, and at blocks no call is near: the
// same sound to the last sample, the same values, program and saved bank.
TEST_F(TicksAndSoundThreadTest, OneScriptSoundsTheSameWhereverTheTicksLand) {
  const std::filesystem::path plugin = Plugin(false);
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
      ExpectSame(first, Play(plugin, habit));
    }
  }
}

// Programs of different Polyphony selected by the host on three threads and by MIDI, chunks saved
// and loaded, learnt CC moves, host values on every thread. A host rendering offline, with no idle
// calls and with idle calls every 5 ms, hears the same sound to the last sample and saves the same
// chunks along the way and at the end. A live host (with a deadline) is promised the same but
// near the silence of a rebuild that outlasted its block, or the lead it had measured (a loaded
// machine may hold the timer's thread longer than either), silence heard only after a restart
// asked for and no longer than its rebuild is promised: as fast as the blocks run, at 4 times
// real time with idle calls every 5, 20 and 50 ms, and at real-time pace with the plug-in's own
// timer alone.
TEST_F(TicksAndSoundThreadTest, ProgramsThatRebuildTheEngineSoundTheSameWhateverTheTicks) {
  const std::filesystem::path plugin = Plugin(true);
  const auto never = [](std::int32_t) { return false; };
  const Habit habits[] = {{"offline, never idles", true, never, 0, 0.0, true},
                          {"offline, idles every 5 ms", true, never, 5, 0.0, true},
                          {"never idles", true, never},
                          {"idles every 5 ms", true, never, 5, 4.0},
                          {"idles every 20 ms", true, never, 20, 4.0},
                          {"idles every 50 ms", true, never, 50, 4.0},
                          {"real time, own timer", true, never, 0, 1.0}};
  const Render first = Play(plugin, habits[0], true);
  ASSERT_EQ(first.sound.size(), std::size_t{kRestartFrames} * 2);
  ASSERT_EQ(first.saved.size(), 4u);
  for (const Habit& habit : habits) {
    // A sanitizer's slow blocks at real time would leave more silence than sound to compare: the
    // live render is compared in the optimised build.
    if (kSanitizerBuild && habit.pace == 1.0) continue;
    SCOPED_TRACE(habit.name);
    const Render other = Play(plugin, habit, true);
    if (!habit.offline) {
      ExpectLiveSame(first, other);
      continue;
    }
    ExpectSame(first, other);
    ExpectSameChunksSaved(first, other);
  }
}

// Blocks of a restart's fade (50 ms), from the block after the request.
constexpr std::int32_t kFadeBlocks = 2205 / kRestartBlock + 1;

// One block of a live host's, of kRestartBlock samples: true when it sounds.
bool PlayLive(InProcessHost& host, const std::vector<MidiEvent>& events) {
  AudioBlock block = host.makeBlock(kRestartBlock);
  host.run(block, events);
  for (const auto& channel : block.outputs)
    for (const float sample : channel)
      if (sample != 0.0f) return true;
  return false;
}

// A live host's blocks do not wait for a rebuild: those that come before the new engine are
// silent, and a learnt controller the host's MIDI moves in one of them still moves its value, as
// the newest change, in the program the new engine plays. Rounds of MIDI program changes that
// rebuild, each with a controller moved in the first block after the old engine's fade.
TEST_F(TicksAndSoundThreadTest, ALearntControllerMovedDuringARebuildIsKept) {
  InProcessHost host({.blockSize = kRestartBlock});
  ASSERT_TRUE(host.load(Plugin(true))) << host.error();
  host.start();
  const auto play = [&](const std::vector<MidiEvent>& events) { return PlayLive(host, events); };
  constexpr std::int32_t kRounds = 12;
  std::int32_t gaps = 0;  // rounds whose controller came before the new engine
  for (std::int32_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const auto program = static_cast<std::uint8_t>(round % 2 == 0 ? 3 : 0);  // Polyphony 6, 4
    const auto cc = static_cast<std::uint8_t>(20 + round * 7);
    play({{0, {0x90, 60, 100}}, {1, {0xC0, program}}});
    for (std::int32_t b = 0; b < kFadeBlocks; ++b) play({});
    if (!play({{0, {0xB0, kVolumeCc, cc}}, {1, {0x90, 62, 100}}})) ++gaps;
    // The new engine plays the next note; the value is read once the document has it.
    std::int32_t waited = 0;
    while (!play({{0, {0x90, 64, 100}}}) && ++waited < 200) {
      host.dispatch(effIdle);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    host.dispatch(effIdle);
    EXPECT_EQ(host.dispatch(effGetProgram), program);
    EXPECT_FLOAT_EQ(host.getParameter(kVolume), static_cast<float>(cc) / 127.0f);
  }
  std::printf("%d of %d controllers came before the new engine\n", gaps, kRounds);
  host.close();
}

// A live host that saves a program while a rebuild plays silence gets the value a learnt
// controller it sent meanwhile set, though the new engine has not played it yet: the audio thread
// plays on once the save has begun (on the host's GUI thread), and another instance reads the
// chunk back. Rounds of MIDI program changes that rebuild, each with a controller moved in the
// first block after the old engine's fade.
TEST_F(TicksAndSoundThreadTest, ASaveDuringARebuildHoldsTheControllerTheHostSent) {
  const std::filesystem::path plugin = Plugin(true);
  InProcessHost host({.blockSize = kRestartBlock}), reader({.blockSize = kRestartBlock});
  ASSERT_TRUE(host.load(plugin)) << host.error();
  ASSERT_TRUE(reader.load(plugin)) << reader.error();
  host.start();
  const auto play = [&](const std::vector<MidiEvent>& events) { return PlayLive(host, events); };
  constexpr std::int32_t kRounds = 12;
  std::int32_t gaps = 0, wrong = 0;
  for (std::int32_t round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const auto program = static_cast<std::uint8_t>(round % 2 == 0 ? 3 : 0);
    const auto cc = static_cast<std::uint8_t>(20 + round * 7);
    // Resumed, the host's blocks have a deadline until their pace is known: none waits.
    host.suspend();
    host.resume();
    play({{0, {0x90, 60, 100}}, {1, {0xC0, program}}});
    for (std::int32_t b = 0; b < kFadeBlocks; ++b) play({});
    if (!play({{0, {0xB0, kVolumeCc, cc}}, {1, {0x90, 62, 100}}})) ++gaps;
    std::atomic<bool> begun{false}, saved{false};
    std::vector<std::uint8_t> chunk;
    std::thread gui([&] {
      begun.store(true);
      chunk = host.getChunk(ChunkKind::program);
      saved.store(true);
    });
    while (!begun.load()) std::this_thread::yield();
    for (std::int32_t b = 0; !saved.load() && b < 100000; ++b) play({});
    gui.join();
    ASSERT_EQ(reader.setChunk(chunk, ChunkKind::program), 1);
    const float read = reader.getParameter(kVolume);
    EXPECT_NEAR(read, static_cast<float>(cc) / 127.0f, 1e-6f);
    if (std::abs(read - static_cast<float>(cc) / 127.0f) > 1e-6f) ++wrong;
  }
  std::printf("%d of %d controllers came before the new engine; %d saves without them\n", gaps,
              kRounds, wrong);
  reader.close();
  host.close();
}

// What the host's MIDI set during a rebuild takes its place in the order it was sent: among
// itself (a program change between controller moves, the data entries of two NRPNs), and before
// the next block's own events, whether that block is the new engine's first or also held. Each
// case starts a fresh instance on a program, selects one of another Polyphony by MIDI, sends the
// held events in the first block after the fade and the next block's after it, and reads each
// program's values once the new engine plays.
TEST_F(TicksAndSoundThreadTest, HeldMidiTakesItsPlaceInTheOrderTheHostSentIt) {
  const std::filesystem::path plugin = Plugin(true);
  constexpr float kNrpnUnit = 1.0f / 16383.0f;  // a 14-bit data entry's step
  struct Read {
    std::int32_t program, index;
    float value;
  };
  struct Case {
    const char* what;
    std::int32_t start;
    std::uint8_t rebuilds;  // the program selected by MIDI
    std::vector<MidiEvent> held, next;
    std::vector<Read> reads;  // the first in the program the new engine plays
  };
  const auto cc = [](std::int32_t at, std::uint8_t number, std::uint8_t value) {
    return MidiEvent{at, {0xB0, number, value}};
  };
  const Case cases[] = {
      {"the next block's controller after the held one",
       0,
       3,
       {cc(0, kVolumeCc, 20)},
       {cc(0, kVolumeCc, 100)},
       {{3, kVolume, 100.0f / 127.0f}}},
      {"a held program change between controller moves",
       3,
       0,
       {cc(0, kVolumeCc, 20), {1, {0xC0, 2}}, cc(2, kVolumeCc, 50)},
       {},
       {{2, kVolume, 50.0f / 127.0f}, {0, kVolume, 20.0f / 127.0f}}},
      {"the next block's program change after a held controller",
       3,
       0,
       {cc(0, kVolumeCc, 20)},
       {{0, {0xC0, 2}}, cc(1, kVolumeCc, 60)},
       {{2, kVolume, 60.0f / 127.0f}, {0, kVolume, 20.0f / 127.0f}}},
      {"a data entry for each of two NRPNs",
       0,
       3,
       {cc(0, 99, 0), cc(1, 98, kResonanceNrpn), cc(2, 6, 100), cc(3, 98, 2), cc(4, 6, 10)},
       {},
       {{3, kResonance, 100 * 128 * kNrpnUnit}}},
      {"the next block's data entry for a held NRPN",
       0,
       3,
       {cc(0, 99, 0), cc(1, 98, kResonanceNrpn), cc(2, 6, 100)},
       {cc(0, 6, 50)},
       {{3, kResonance, 50 * 128 * kNrpnUnit}}}};
  std::int32_t gaps = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessHost host({.blockSize = kRestartBlock});
    ASSERT_TRUE(host.load(plugin)) << host.error();
    host.start();
    const auto play = [&](const std::vector<MidiEvent>& events) { return PlayLive(host, events); };
    // Until an engine plays a note (each block starts one).
    const auto sounds = [&] {
      for (std::int32_t waited = 0; waited < 200; ++waited) {
        if (play({{0, {0x90, static_cast<std::uint8_t>(50 + waited % 20), 100}}})) return true;
        host.dispatch(effIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return false;
    };
    host.dispatch(effSetProgram, 0, c.start);
    ASSERT_TRUE(sounds());
    host.suspend();
    host.resume();
    play({{0, {0x90, 60, 100}}, {1, {0xC0, c.rebuilds}}});
    for (std::int32_t b = 0; b < kFadeBlocks; ++b) play({});
    if (!play(c.held)) ++gaps;
    play(c.next);
    ASSERT_TRUE(sounds());
    host.dispatch(effIdle);
    EXPECT_EQ(host.dispatch(effGetProgram), c.reads.front().program);
    for (const Read& r : c.reads) {
      if (host.dispatch(effGetProgram) != r.program) host.dispatch(effSetProgram, 0, r.program);
      EXPECT_NEAR(host.getParameter(r.index), r.value, 1e-5f) << "program " << r.program;
    }
    host.close();
  }
  std::printf("%d of %zu cases held their events\n", gaps, std::size(cases));
}

// The live comparison's bound on silence: the offline render, as a live host at real-time pace
// would have played it, passes silent through a fade after a restart asked for, and fails silent
// throughout, silent before any restart was asked for, and silent long after one.
TEST_F(TicksAndSoundThreadTest, TheLiveComparisonExcusesOnlyTheSilenceOfAnAskedRestart) {
  const Render first =
      Play(Plugin(true), {"offline", true, [](std::int32_t) { return false; }, 0, 0.0, true}, true);
  const std::size_t block = static_cast<std::size_t>(first.block);
  const std::size_t blocks = first.sound.size() / (block * 2);
  ASSERT_EQ(blocks, std::size_t{kRestartFrames} / block);
  std::vector<std::size_t> asked = AskedRestarts(first.block, static_cast<std::int32_t>(blocks));
  std::sort(asked.begin(), asked.end());
  // The restart asked for with the longest time to the next.
  std::size_t lone = 0;
  for (std::size_t i = 1; i + 1 < asked.size(); ++i)
    if (asked[i + 1] - asked[i] > asked[lone + 1] - asked[lone]) lone = i;
  const std::size_t fadeBlocks = 2205 / block + 2;
  struct Case {
    const char* what;
    std::size_t from, to;  // the blocks made silent
    bool passes;
  };
  std::vector<Case> cases = {
      {"silent throughout", 0, blocks, false},
      {"silent before any restart was asked for", 1, asked.front(), false},
      {"silent through a fade", asked[lone] + 1, asked[lone] + fadeBlocks + 1, true}};
  // Past the promise (a block) after the fade, with no other restart asked for meanwhile; a
  // sanitizer's blocks are too long to leave room for it.
  if (asked[lone + 1] > asked[lone] + fadeBlocks + 3)
    cases.push_back({"silent long after a restart asked for", asked[lone], asked[lone + 1], false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Render live = first;
    for (std::size_t b = 0; b < blocks; ++b) {
      live.blockStarts[b] = static_cast<double>(b * block) / 44100.0;
      live.blockEnds[b] = static_cast<double>((b + 1) * block) / 44100.0;
    }
    ASSERT_LT(c.from, c.to);
    std::fill(live.sound.begin() + static_cast<std::ptrdiff_t>(c.from * block * 2),
              live.sound.begin() + static_cast<std::ptrdiff_t>(c.to * block * 2), 0.0f);
    std::vector<std::size_t> silent;
    const testing::AssertionResult held = SilentOnlyFromAskedRestarts(first, live, silent);
    EXPECT_EQ(static_cast<bool>(held), c.passes) << held.message();
  }
}

}  // namespace ticks_and_sound
}  // namespace
}  // namespace quillon::test
