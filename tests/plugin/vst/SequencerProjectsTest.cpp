// Projects of the test writer holding the sequencers and the panel value controls, played through
// quillon.so in the in-process host: a drum pattern's steps and clocks reach the host on the
// samples its tempo gives, whatever tempo the host reports; with "Clock Sync" on "MIDI In" the
// host's MIDI clock, start, stop and continue drive it; bursts of damaged MIDI leave no note
// sounding; and every type of this family loads and plays.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vst2/Records.h"
#include "registry/ModuleFactory.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tests/support/PlayThroughProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/projectwriter/SequencerRecords.h"

namespace quillon::test {
namespace {

constexpr std::int32_t kSeqMidiIn = 1, kSeqMidiOut = 3, kSeqClockSync = 4;

// The pins a project stores for a registered type, as the type lists them.
TypeRecord& SequencerStoredType(DocumentRecords& r, const std::u16string& id) {
  const Module_Info* type = ModuleFactory::Instance().FindInfo(id);
  EXPECT_NE(type, nullptr);
  std::vector<PinLayout> pins;
  for (const auto& [index, pin] : type->Plugs())
    pins.push_back({pin->NameRef(), pin->GetDirection(), pin->GetDatatype(), pin->GetFlags().Bits(),
                    pin->DefaultRef()});
  return r.Type(id, 0x1180, pins);
}

ModuleRecord& AddSequencerModule(PlayThroughParts& p, const std::u16string& id,
                                 const std::u16string& title,
                                 const std::string& className = "CUG") {
  ModuleRecord& m = p.r.Module(SequencerStoredType(p.r, id), title, p.handle++, className);
  p.r.AddChild(p.top, m.record);
  return m;
}

struct SequencerMidi {
  std::int64_t time;
  std::vector<std::uint8_t> bytes;
};

std::string ReadSequencerLog(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SequencerProjectsTest : public testing::Test {
 protected:
  // Loads the project into `host` at `rate` with host blocks of `frames`, resumed.
  void Load(InProcessHost& host, const std::function<void(PlayThroughParts&)>& addition,
            const std::string& name) {
    PlayThroughOptions options{addition};
    options.midiOut = true;
    const auto plugin = BundleForTest(QUILLON_PLUGIN, WritePlayThroughProject(options),
                                      folder_.Path(), name + ".so");
    ASSERT_TRUE(host.load(plugin)) << host.error() << "\n"
                                   << ReadSequencerLog(folder_ / name / "messages.log");
    host.start();
  }
  std::string Log(const std::string& name) {
    return ReadSequencerLog(folder_ / name / "messages.log");
  }
  // Runs `blocks` blocks with the host MIDI given by absolute sample time; returns what the
  // plug-in sent, by absolute sample time. `perBlock` runs before each block.
  std::vector<SequencerMidi> Play(
      InProcessHost& host, std::int32_t blocks, std::int32_t frames,
      const std::multimap<std::int64_t, std::vector<std::uint8_t>>& in = {},
      const std::function<void(std::int32_t)>& perBlock = {}) {
    std::vector<SequencerMidi> out;
    for (std::int32_t b = 0; b < blocks; ++b) {
      if (perBlock) perBlock(b);
      const std::int64_t start = clock_;
      std::vector<MidiEvent> events;
      for (auto it = in.lower_bound(start); it != in.end() && it->first < start + frames; ++it)
        events.push_back({static_cast<std::int32_t>(it->first - start), it->second});
      const std::size_t before = host.midiFromPlugin().size();
      AudioBlock block = host.makeBlock(frames);
      host.run(block, events);
      for (std::size_t i = before; i < host.midiFromPlugin().size(); ++i)
        out.push_back(
            {start + host.midiFromPlugin()[i].deltaFrames, host.midiFromPlugin()[i].bytes});
      clock_ += frames;
    }
    return out;
  }
  TempFolder folder_;
  std::int64_t clock_ = 0;
};

std::vector<std::int64_t> SequencerMidiTimes(const std::vector<SequencerMidi>& midi,
                                             std::uint8_t status) {
  std::vector<std::int64_t> times;
  for (const SequencerMidi& m : midi)
    if (!m.bytes.empty() && m.bytes[0] == status) times.push_back(m.time);
  return times;
}

// The tick times of the float arithmetic at 120 beats per minute.
std::vector<std::int64_t> SequencerTicksAt120(float rate, std::int32_t count) {
  std::vector<std::int64_t> times{0};
  float remainder = 0.0f;
  while (static_cast<std::int32_t>(times.size()) < count) {
    const float x = rate * 0.020833334f + remainder;
    times.push_back(times.back() + static_cast<std::int64_t>(x));
    remainder = x - std::floor(x);
  }
  return times;
}

std::function<void(PlayThroughParts&)> DrumSequencerProject(DrumPatterns patterns, bool midiClock) {
  return [patterns, midiClock](PlayThroughParts& p) {
    ModuleRecord& seq = AddSequencerModule(p, u"Drum Sequencer", u"Drums", "CDrumSeq");
    seq.classFields =
        DrumSeqFields(kCurrentFileVersion, {.tempo = 75.0f, .currentPattern = 2}, patterns);
    p.Wire(*seq.plugs[kSeqMidiOut], *p.midiOut);
    if (!midiClock) return;
    p.r.Decorate(*seq.plugs[kSeqClockSync], "Plug_decorator_default").Wstring(u"1");
    p.Wire(p.midiIn, *seq.plugs[kSeqMidiIn]);
  };
}

// Pattern 2: a kick on step 0, a snare on step 2 of a 4-step bar (24 ticks).
DrumPatterns KickAndSnarePatterns() {
  DrumPatterns patterns(32, std::vector<std::uint32_t>(4, 0));
  patterns[2] = {0x2, 0, 0x4, 0};
  return patterns;
}

TEST_F(SequencerProjectsTest,
       StepsAndClocksReachTheHostOnTheSamplesOfTheTempoAcrossAHostTempoChange) {
  for (const double rate : {48000.0, 44100.0}) {
    SCOPED_TRACE(rate);
    clock_ = 0;
    InProcessHost host({.sampleRate = rate, .blockSize = 512});
    const std::string name = "Drums " + std::to_string(static_cast<int>(rate));
    Load(host, DrumSequencerProject(KickAndSnarePatterns(), false), name);
    vst2::VstTimeInfo info{};
    info.sampleRate = rate;
    info.tempo = 120.0;
    info.flags = 1024;  // tempo valid
    const auto midi = Play(host, 200, 512, {}, [&](std::int32_t b) {
      if (b == 100) info.tempo = 90.0;  // the host's tempo does not move the pattern
      host.setTimeInfo(info);
    });
    const std::vector<std::int64_t> ticks = SequencerTicksAt120(static_cast<float>(rate), 110);
    const std::vector<std::int64_t> clocks = SequencerMidiTimes(midi, 0xF8);
    ASSERT_GE(clocks.size(), 100u);
    EXPECT_EQ(std::vector<std::int64_t>(clocks.begin(), clocks.begin() + 100),
              std::vector<std::int64_t>(ticks.begin(), ticks.begin() + 100));
    std::vector<std::int64_t> kicks, snares;
    for (const SequencerMidi& m : midi) {
      if (m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[1] == 35) kicks.push_back(m.time);
      if (m.bytes.size() == 3 && m.bytes[0] == 0x90 && m.bytes[1] == 38) snares.push_back(m.time);
    }
    ASSERT_GE(kicks.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_EQ(kicks[k], ticks[24 * k]) << k;
      EXPECT_EQ(snares.at(k), ticks[24 * k + 12]) << k;
    }
    EXPECT_EQ(SequencerMidiTimes(midi, 0xFA), std::vector<std::int64_t>{0});
    // A one-byte message leaves the rest of the host's three bytes 0 (0xFF is a System Reset).
    for (const SequencerMidi& m : midi) {
      if (!m.bytes.empty() && m.bytes[0] >= 0xF8) {
        ASSERT_EQ(m.bytes, (std::vector<std::uint8_t>{m.bytes[0], 0, 0}));
      }
    }
    EXPECT_EQ(Log(name).find("not built"), std::string::npos) << Log(name);
  }
}

TEST_F(SequencerProjectsTest, TheHostsMidiClockStartStopAndContinueDriveTheSequencer) {
  InProcessHost host({.sampleRate = 48000.0, .blockSize = 256});
  Load(host, DrumSequencerProject(KickAndSnarePatterns(), true), "Synced");
  std::multimap<std::int64_t, std::vector<std::uint8_t>> in;
  in.insert({100, {0xF8, 0, 0}});  // a clock before any start
  in.insert({1000, {0xFA, 0, 0}});
  std::int64_t t = 1100;
  for (int k = 0; k < 13; ++k, t += 200) in.insert({t, {0xF8, 0, 0}});
  in.insert({t, {0xFC, 0, 0}});  // stop while the snare sounds
  in.insert({t + 100, {0xF8, 0, 0}});
  in.insert({t + 300, {0xFB, 0, 0}});
  const std::int64_t resumed = t + 400;
  for (int k = 0; k < 13; ++k) in.insert({resumed + 200 * k, {0xF8, 0, 0}});
  const auto midi = Play(host, 40, 256, in);
  std::vector<std::int64_t> expectedClocks;
  for (int k = 0; k < 13; ++k) expectedClocks.push_back(1100 + 200 * k);
  for (int k = 0; k < 13; ++k) expectedClocks.push_back(resumed + 200 * k);
  EXPECT_EQ(SequencerMidiTimes(midi, 0xF8), expectedClocks);
  EXPECT_EQ(SequencerMidiTimes(midi, 0xFA), std::vector<std::int64_t>{1000});
  EXPECT_EQ(SequencerMidiTimes(midi, 0xFC), std::vector<std::int64_t>{t});
  EXPECT_EQ(SequencerMidiTimes(midi, 0xFB), std::vector<std::int64_t>{t + 300});
  // Kick at the first clock after the start, snare 12 clocks later; the stop ends the snare (its
  // own note-off at tick 13 is then not sent again); after continue the bar runs on from tick 13
  // and the next kick comes at tick 24.
  std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> notes;
  for (const SequencerMidi& m : midi)
    if (!m.bytes.empty() && m.bytes[0] < 0xF0) notes.push_back({m.time, m.bytes});
  const std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> expected = {
      {1100, {0x90, 35, 90}},
      {1300, {0x80, 35, 90}},
      {1100 + 12 * 200, {0x90, 38, 90}},
      {t, {0x80, 38, 0}},
      {resumed + 200 * 11, {0x90, 35, 90}},
      {resumed + 200 * 12, {0x80, 35, 90}}};
  EXPECT_EQ(notes, expected);
}

// Hundreds of damaged messages in a block (running-status data, truncated messages, SysEx of many
// lengths, stray system bytes, clocks before the start) between the clocks of a 120 beats per
// minute MIDI clock, with note-ons that transpose while notes sound: the plug-in plays on and,
// after the stop, no note is left sounding.
TEST_F(SequencerProjectsTest, DamagedMidiAmongTheClockNeverCrashesOrLeavesANoteSounding) {
  InProcessHost host({.sampleRate = 48000.0, .blockSize = 512});
  DrumPatterns busy(32, std::vector<std::uint32_t>(16, 0x1FFFE));  // every row on every step
  Load(host, DrumSequencerProject(busy, true), "Damaged MIDI");
  std::multimap<std::int64_t, std::vector<std::uint8_t>> in;
  in.insert({10, {0xF8, 0, 0}});  // clocks before the start
  in.insert({20, {0xFB + 2, 0, 0}});
  in.insert({999, {0xFA, 0, 0}});
  for (std::int64_t tick = 1000; tick < 30000; tick += 1000) in.insert({tick, {0xF8, 0, 0}});
  for (int k = 0; k < 1200; ++k) {
    const std::int64_t at = 1 + k * 23;
    switch (k % 8) {
      case 0:
        in.insert({at, {0xF9, 0x12, 0x34}});
        break;
      case 1:
        in.insert({at, {0x3C, 0x40, 0x00}});
        break;  // running-status data
      case 2:
        in.insert({at, {0x90, 0x00, 0x00}});
        break;  // key 0, velocity 0: transposes by -60
      case 3:
        in.insert({at, {0x9F, static_cast<std::uint8_t>(40 + k % 60), 1}});
        break;
      case 4:
        in.insert({at, std::vector<std::uint8_t>(1 + k % 700, 0xF0)});
        break;  // unterminated SysEx
      case 5:
        in.insert({at, {0xF0, 0x7E, 0xF7}});
        break;
      case 6:
        in.insert({at, {0xF7, 0xF7, 0xF7}});
        break;
      default:
        in.insert({at, {0xFE, 0, 0}});
        break;
    }
  }
  in.insert({28500, {0xFC, 0, 0}});
  const auto midi = Play(host, 60, 512, in);
  std::map<int, bool> sounding;
  int started = 0;
  for (const SequencerMidi& m : midi) {
    if (m.bytes.size() < 2 || m.bytes[0] >= 0xF0) continue;
    const bool on = (m.bytes[0] & 0xF0) == 0x90;
    started += on;
    sounding[m.bytes[1]] = on;
  }
  EXPECT_GT(started, 64);
  for (auto [key, on] : sounding) EXPECT_FALSE(on) << "key " << key;
  EXPECT_EQ(SequencerMidiTimes(midi, 0xF8).size(), 28u);
}

// One project holds a step sequencer, an old step sequencer document, a slider, a list entry and
// a text entry: it loads, nothing is reported as not built, and the step sequencer plays its
// stored melody.
TEST_F(SequencerProjectsTest, EveryTypeOfTheFamilyLoadsAndPlays) {
  InProcessHost host({.sampleRate = 48000.0, .blockSize = 480});
  Load(
      host,
      [](PlayThroughParts& p) {
        MelodicPatterns melody(32, std::vector<MelodicStepFields>(2));
        melody[1] = {{.note = 60, .velocity = 100}, {.note = 67, .velocity = 80, .tie = true}};
        ModuleRecord& seq = AddSequencerModule(p, u"Step Sequencer", u"Melody", "CStepSeq2");
        seq.classFields = StepSeq2Fields(kCurrentFileVersion, {}, melody);
        p.Wire(*seq.plugs[kSeqMidiOut], *p.midiOut);
        ModuleRecord& old = AddSequencerModule(p, u"Step Sequencer", u"Old", "CStepSeq");
        old.classFields = StepSeqFields(
            120.0f, MelodicPatterns(2, std::vector<MelodicStepFields>(8)), false, {0, -1});
        ModuleRecord& slider = AddSequencerModule(p, u"Slider", u"Level");
        p.Wire(*slider.plugs[6], *p.after.plugs[0]);
        AddSequencerModule(p, u"List Entry", u"Choice");
        AddSequencerModule(p, u"Text Entry", u"Name");
      },
      "Family");
  std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> notes;
  for (const SequencerMidi& m : Play(host, 50, 480))
    if (!m.bytes.empty() && m.bytes[0] < 0xF0) notes.push_back({m.time, m.bytes});
  // 1000 samples a tick: modulation and C at 0, its end at tick 5, G tied to the bar's end at
  // tick 13 (6 + 7), then the bar again.
  const std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> expected = {
      {0, {0xB0, 1, 0}},       {0, {0x90, 60, 100}},     {5000, {0x80, 60, 100}},
      {6000, {0x90, 67, 80}},  {13000, {0xB0, 1, 0}},    {13000, {0x90, 60, 100}},
      {13000, {0x80, 67, 80}}, {18000, {0x80, 60, 100}}, {19000, {0x90, 67, 80}}};
  EXPECT_EQ(notes, expected);
  const std::string log = Log("Family");
  EXPECT_EQ(log.find("not built"), std::string::npos) << log;
  EXPECT_EQ(log.find("damaged"), std::string::npos) << log;
}

}  // namespace
}  // namespace quillon::test
