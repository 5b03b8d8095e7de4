// "Step Sequencer" / "Drum Sequencer" under a real engine, playing bars from a small stand-in for
// the document: ticks on the samples the tempo implies, transposition, MIDI clock sync, songs,
// channels, bar edges, and damaged MIDI.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "engine/module/ModuleDescription.h"
#include "engine/sequencer/MidiBar.h"
#include "engine/sequencer/PatternSequencing.h"
#include "modules/control/ug_step_sequencer.h"
#include "tests/modules/ModuleTestSupport.h"
#include "tests/support/ModuleBench.h"

namespace quillon::test {
namespace {
namespace step_sequencer_test {

// Pin numbers the tests use to address the module, so they must agree with its own pin order;
// number 2 is skipped because no test here touches it.
constexpr std::int32_t kChannel = 0, kMidiIn = 1, kMidiOut = 3, kClockSync = 4;

// Bars by pattern number, given as {delay, message} lists and a length.
class FakePatterns : public PatternSource {
 public:
  // Each event's delay counts ticks from the event before it, not from the bar start: delays 0, 3,
  // 3, 3 fall on ticks 0, 3, 6 and 9. The length is in ticks as well.
  struct Bar {
    std::vector<MidiEvent> events;
    std::int64_t length = 6;
  };
  bool songMode = false;
  std::array<std::int32_t, kSongLength> song{};
  std::int32_t current = 0;
  std::map<std::int32_t, Bar> bars;

  // Every song entry starts negative, which ends a song, so a test fills in just the entries it
  // wants played.
  FakePatterns() { song.fill(-1); }
  bool SongMode() const override { return songMode; }
  std::int32_t SongEntry(std::int32_t position) const override {
    // The checked access throws on a position outside the song, so a sequencer that runs past the
    // end fails the test instead of reading stray memory.
    return song.at(static_cast<std::size_t>(position));
  }
  std::int32_t CurrentPattern() const override { return current; }
  void FillBar(std::int32_t pattern, MidiBar& bar) const override {
    const auto it = bars.find(pattern);
    if (it == bars.end()) {
      // A pattern nobody defined is a silent bar of 6 ticks, so a rig without bars still ticks on
      // and sends its clocks.
      bar.length = 6;
      return;
    }
    for (const MidiEvent& e : it->second.events) bar.Append(e.delay, e.message);
    bar.length = it->second.length;
  }
};

// Notes are written on the first channel with velocity 100; any other channel or key seen at the
// output comes from the sequencer.
MidiEvent On(std::int32_t delay, std::uint32_t key) { return {delay, 0, PackMidi(0x90, key, 100)}; }
MidiEvent Off(std::int32_t delay, std::uint32_t key) { return {delay, 0, PackMidi(0x80, key, 0)}; }

// Builds a sequencer wired to the fake patterns and runs it in a bench. Tests may change the
// patterns after construction, since bars are read from this same object while the bench runs. The
// accessors decode what left MIDI Out.
struct Rig {
  explicit Rig(ModuleBench::Options options = {}) {
    auto made = MakeModule(u"Drum Sequencer");
    // The typed pointer is taken before ownership moves into the bench; it stays usable for as
    // long as the bench keeps the module.
    sequencer = dynamic_cast<ug_step_sequencer*>(made.get());
    EXPECT_NE(sequencer, nullptr);
    ModuleDescription description;
    description.link = std::make_shared<PatternLink>(patterns);
    // The pattern link has to be in place before the bench takes the module and runs it, because
    // the first bar is already due at sample 0.
    sequencer->SetupFromDescription(description);
    bench = std::make_unique<ModuleBench>(std::move(made), options);
  }
  std::vector<SentMidi> Out() const { return bench->Midi(kMidiOut); }
  std::vector<std::int64_t> Clocks() const {
    std::vector<std::int64_t> times;
    // The whole message is compared, so a clock padded to three bytes would not be counted.
    for (const SentMidi& m : Out())
      if (m.bytes == std::vector<std::uint8_t>{0xF8}) times.push_back(m.time);
    return times;
  }
  // (time, status, key) of every channel message.
  std::vector<std::array<std::int64_t, 3>> Notes() const {
    std::vector<std::array<std::int64_t, 3>> notes;
    for (const SentMidi& m : Out())
      if (!m.bytes.empty() && m.bytes[0] < 0xF0)
        notes.push_back({m.time, m.bytes[0], m.bytes.size() > 1 ? m.bytes[1] : -1});
    return notes;
  }

  // Declared before the bench, so it is destroyed after it: the module never outlives the patterns
  // it reads.
  FakePatterns patterns;
  ug_step_sequencer* sequencer = nullptr;
  std::unique_ptr<ModuleBench> bench;
};

// The tick times the float arithmetic gives: each tick waits samples-per-tick plus the carried
// fraction, truncated; `tempoFrom` switches the tempo after that many ticks.
std::vector<std::int64_t> SimulatedTicks(float rate, std::int32_t ticks, float bpm,
                                         std::int32_t tempoFrom) {
  // Single precision is deliberate, as the results are compared for equality. At 44100 Hz a tick
  // is 918.75 samples, so the waits run 918, 919, 919, 919 and add up to 3675, with no drift.
  const float at120 = rate * 0.020833334f;
  const float atTempo = rate / (bpm * 0.016666668f * 24.0f);
  std::vector<std::int64_t> times{0};
  float remainder = 0.0f;
  for (std::int32_t n = 1; n < ticks; ++n) {
    // The wait before tick n is fixed at tick n - 1. With tempoFrom 1, the first wait still uses
    // 120 bpm and the second is the first at the new tempo.
    const float x = (n - 1 < tempoFrom ? at120 : atTempo) + remainder;
    times.push_back(times.back() + static_cast<std::int64_t>(x));
    remainder = x - std::floor(x);
  }
  return times;
}

TEST(StepSequencer, InternalClockTicksOnTheSamplesTheTempoImplies) {
  struct Case {
    float rate;
    float bpm;  // set after the first tick; 120 leaves Open's tempo
  };
  const Case cases[] = {{48000.0f, 120.0f},
                        {44100.0f, 120.0f},
                        {44100.0f, 100.0f},
                        {96000.0f, 300.0f},
                        {22050.0f, 33.3f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.bpm << " bpm");
    Rig rig({.sampleRate = c.rate, .hostBlock = 64});
    // A note every step (6 ticks).
    rig.patterns.bars[0] = {{On(0, 60), Off(3, 60), On(3, 60), Off(3, 60), On(3, 60), Off(3, 60),
                             On(3, 60), Off(3, 60)},
                            24};
    // One sample is enough to play the tick at 0 and fix the wait after it at 120 bpm; the tempo
    // set next therefore applies from the second wait on.
    rig.bench->Run(1);
    if (c.bpm != 120.0f) rig.sequencer->SetTempo(c.bpm);
    const std::vector<std::int64_t> expected =
        SimulatedTicks(c.rate, 100, c.bpm, c.bpm != 120.0f ? 1 : 1000);
    rig.bench->Run(expected.back() + 1);
    const std::vector<std::int64_t> clocks = rig.Clocks();
    ASSERT_GE(clocks.size(), expected.size());
    EXPECT_EQ(std::vector<std::int64_t>(clocks.begin(), clocks.begin() + 100), expected);
    std::vector<std::int64_t> stepStarts;
    for (const auto& n : rig.Notes())
      if (n[1] == 0x90) stepStarts.push_back(n[0]);
    // Sixteen steps of 6 ticks span four 24-tick bars, so the check also covers the joins between
    // bars.
    for (std::size_t k = 0; k < 16; ++k)
      EXPECT_EQ(stepStarts.at(k), expected[6 * k]) << "step " << k;
  }
}

TEST(StepSequencer, TheTempoOfTheLawGivesWholeTickLengths) {
  {
    Rig rig({.sampleRate = 48000.0f});
    // The extra sample lets the tick at 48000 fall inside the run, giving 49 clocks for 48
    // intervals.
    rig.bench->Run(48001);
    const auto clocks = rig.Clocks();
    ASSERT_EQ(clocks.size(), 49u);
    for (std::size_t k = 0; k < clocks.size(); ++k)
      EXPECT_EQ(clocks[k], static_cast<std::int64_t>(1000 * k));
  }
  // 100 bpm at 44100 Hz from a fresh tick: 1102 and 1103 samples by turns, 48 ticks in 52920.
  Rig rig({.sampleRate = 44100.0f});
  rig.bench->Run(1);
  rig.sequencer->SetTempo(100.0f);
  rig.bench->Run(60000);
  const auto clocks = rig.Clocks();
  ASSERT_GT(clocks.size(), 50u);
  // Starts at 2 because the interval from clock 0 to clock 1 was still timed at 120 bpm. A tick is
  // 1102.5 samples here, so the half carried over makes neighbouring intervals differ.
  for (std::size_t k = 2; k + 1 < 50; ++k) {
    const std::int64_t interval = clocks[k + 1] - clocks[k];
    EXPECT_TRUE(interval == 1102 || interval == 1103) << k << ": " << interval;
    EXPECT_NE(interval, clocks[k] - clocks[k - 1]) << k;
  }
  EXPECT_EQ(clocks[49] - clocks[1], 52920);
}

TEST(StepSequencer, TempoIsHeldBetweenOneAndThreeHundredBeatsPerMinute) {
  Rig rig({.sampleRate = 48000.0f});
  rig.bench->Run(1);
  // Same order of float operations as in SimulatedTicks, since the comparison is exact. At 48000
  // Hz the limits are about 120000 samples per tick for 1 bpm and 400 for 300 bpm.
  const auto perTick = [](float bpm) { return 48000.0f / (bpm * 0.016666668f * 24.0f); };
  // NaN must land on the lower limit and infinity on the upper one, so the tick length stays
  // finite and positive.
  const std::pair<float, float> cases[] = {
      {0.0f, 1.0f},     {-20.0f, 1.0f},   {std::nanf(""), 1.0f},
      {1.0f, 1.0f},     {60.0f, 60.0f},   {299.0f, 299.0f},
      {300.0f, 300.0f}, {500.0f, 300.0f}, {std::numeric_limits<float>::infinity(), 300.0f}};
  for (auto [asked, held] : cases) {
    rig.sequencer->SetTempo(asked);
    EXPECT_EQ(rig.sequencer->SamplesPerTick(), perTick(held)) << asked;
  }
}

TEST(StepSequencer, ANoteOnAtMidiInTransposesLaterNotesAndEarlierOnesEndOnTheirOwnKey) {
  Rig rig({.sampleRate = 48000.0f});
  rig.patterns.bars[0] = {{On(0, 60), Off(3, 60), On(3, 64), Off(3, 64)}, 12};
  // Key 62 is 2 above 60, the key that means no transposition. It arrives while the first 60
  // sounds, whose note-off at 3000 must still name 60; the 64 at 6000 is the first note to move,
  // to 66.
  rig.bench->SendMidi(kMidiIn, {0x91, 62, 0}, 1500);  // any channel, any velocity: +2
  rig.bench->Run(24000);
  const std::vector<std::array<std::int64_t, 3>> expected = {
      {0, 0x90, 60},     {3000, 0x80, 60},  {6000, 0x90, 66},  {9000, 0x80, 66},
      {12000, 0x90, 62}, {15000, 0x80, 62}, {18000, 0x90, 66}, {21000, 0x80, 66}};
  EXPECT_EQ(rig.Notes(), expected);
  EXPECT_EQ(rig.sequencer->Transposition(), 2);
}

TEST(StepSequencer, ChannelSettingChoosesTheOutputChannelAndAllSendsOnTheFirst) {
  // The bar's notes are stored with status 0x90, so 0x94 and 0x9F show that the setting replaces
  // the channel.
  const std::pair<const char*, std::int64_t> cases[] = {
      {"-1", 0x90}, {"0", 0x90}, {"4", 0x94}, {"15", 0x9F}};
  for (auto [channel, status] : cases) {
    Rig rig({.sampleRate = 48000.0f, .fixedInputs = {{kChannel, channel}}});
    rig.patterns.bars[0] = {{On(0, 60)}, 6};
    rig.bench->Run(100);
    ASSERT_FALSE(rig.Notes().empty()) << channel;
    EXPECT_EQ(rig.Notes()[0][1], status) << channel;
  }
}

TEST(StepSequencer, OpenStartsTheClockAndSendsOneByteRealtimeMessages) {
  Rig rig({.sampleRate = 48000.0f});
  rig.bench->Run(2500);
  // The start message comes before the first clock although both are sent at sample 0; the
  // comparison checks that order.
  const std::vector<SentMidi> expected = {{0, {0xFA}}, {0, {0xF8}}, {1000, {0xF8}}, {2000, {0xF8}}};
  EXPECT_EQ(rig.Out(), expected);
}

TEST(StepSequencer, MidiClockDrivesTheTicksBetweenStartAndStop) {
  Rig rig({.sampleRate = 48000.0f, .fixedInputs = {{kClockSync, "1"}}});
  // Ticks are 0 and 2 for key 60, 3 and 6 for key 62. The last note-off falls on the bar end, so
  // it is still pending when the stop arrives at 700.
  rig.patterns.bars[0] = {{On(0, 60), Off(2, 60), On(1, 62), Off(3, 62)}, 6};
  ModuleBench& b = *rig.bench;
  b.SendMidi(kMidiIn, {0xF8}, 100);  // a clock without start
  b.SendMidi(kMidiIn, {0xFD}, 150);  // an undefined system message
  b.SendMidi(kMidiIn, {0xFA}, 200);
  for (int t = 300; t <= 600; t += 100) b.SendMidi(kMidiIn, {0xF8, 0, 0}, t);  // host form: 3 bytes
  b.SendMidi(kMidiIn, {0xFC}, 700);
  b.SendMidi(kMidiIn, {0xF8}, 800);  // stopped: ignored
  // Continue resumes the bar where it stopped: four ticks were played before the stop, so 1000 and
  // 1100 are ticks 4 and 5, and 1200 begins the next bar with key 60.
  b.SendMidi(kMidiIn, {0xFB}, 900);
  b.SendMidi(kMidiIn, {0xF8}, 1000);
  b.SendMidi(kMidiIn, {0xF8}, 1100);
  b.SendMidi(kMidiIn, {0xF8}, 1200);
  b.Run(1300);
  const std::
      vector<SentMidi>
          expected =
              {
                  {200, {0xFA}},           {300, {0xF8}},
                  {300, {0x90, 60, 100}},  {400, {0xF8}},
                  {500, {0xF8}},           {500, {0x80, 60, 0}},
                  {600, {0xF8}},           {600, {0x90, 62, 100}},
                  {700, {0xFC}},           {700, {0x80, 62, 0}},
                  {900, {0xFB}},           {1000, {0xF8}},
                  {1100, {0xF8}},          {1200, {0xF8}},
                  {1200, {0x90, 60, 100}},  // 62's note-off was sent at the stop: not again
              };
  EXPECT_EQ(b.Midi(kMidiOut), expected);
}

TEST(StepSequencer, SwitchingToTheInternalClockWhilePlayingStartsItsTicks) {
  Rig rig({.sampleRate = 48000.0f});
  rig.bench->SetValueText(kClockSync, "1", 0);
  rig.bench->SetValueText(kClockSync, "0", 2500);
  rig.bench->Run(4600);
  // No clock is sent before 2500, as none arrives at MIDI In; the switch itself gives the first
  // tick and the next ones follow 1000 samples apart.
  EXPECT_EQ(rig.Clocks(), (std::vector<std::int64_t>{2500, 3500, 4500}));
}

TEST(StepSequencer, InternalClockIgnoresMidiClockMessages) {
  Rig rig({.sampleRate = 48000.0f});
  rig.bench->SendMidi(kMidiIn, {0xFC}, 500);
  rig.bench->SendMidi(kMidiIn, {0xFA}, 600);
  rig.bench->Run(2001);
  EXPECT_EQ(rig.Clocks(), (std::vector<std::int64_t>{0, 1000, 2000}));
  // One start message from opening plus three clocks: the incoming stop and start are neither
  // obeyed nor passed on.
  EXPECT_EQ(rig.Out().size(), 4u);
}

TEST(StepSequencer, SongModeStartsAtEntryOneAndANegativeEntryEndsTheSong) {
  Rig rig({.sampleRate = 48000.0f});
  FakePatterns& p = rig.patterns;
  p.songMode = true;
  p.current = 2;
  p.song[0] = 3;  // never played: the first bar plays entry 1
  p.song[1] = 4;
  p.song[2] = -1;
  p.bars[2] = {{On(0, 2)}, 6};
  p.bars[3] = {{On(0, 3)}, 6};
  p.bars[4] = {{On(0, 4)}, 12};
  rig.bench->Run(30000);
  std::vector<std::int64_t> keys;
  std::vector<std::int64_t> times;
  for (const auto& n : rig.Notes()) {
    keys.push_back(n[2]);
    times.push_back(n[0]);
  }
  // Entry 1 (12 ticks), entry 2 ends the song with 6 ticks of silence, then the current pattern.
  EXPECT_EQ(keys, (std::vector<std::int64_t>{4, 2, 2}));
  // At 1000 samples a tick, entry 1 takes 12000 samples and the silent bar 6000, so the current
  // pattern enters at 18000 and repeats every 6000.
  EXPECT_EQ(times, (std::vector<std::int64_t>{0, 18000, 24000}));
  // The position stays on the entry that ended the song while the current pattern repeats.
  EXPECT_EQ(rig.sequencer->SongPosition(), 2);
}

TEST(StepSequencer, AnEventExactlyAtTheBarEndSoundsInTheNextBarsFirstTick) {
  Rig rig({.sampleRate = 48000.0f});
  rig.patterns.bars[0] = {{On(0, 60), On(6, 62)}, 6};
  rig.bench->Run(12500);
  // The exact comparison also fixes the order within one sample: 60 before 62 at 6000, but 62
  // before 60 at 12000.
  const std::vector<std::array<std::int64_t, 3>> expected = {
      {0, 0x90, 60}, {6000, 0x90, 60}, {6000, 0x90, 62}, {12000, 0x90, 62}, {12000, 0x90, 60}};
  EXPECT_EQ(rig.Notes(), expected);
}

TEST(StepSequencer, ABarOfLengthZeroLastsOneTick) {
  Rig rig({.sampleRate = 48000.0f});
  rig.patterns.bars[0] = {{On(0, 60)}, 0};
  rig.bench->Run(3500);
  std::vector<std::int64_t> times;
  for (const auto& n : rig.Notes()) times.push_back(n[0]);
  // The note at delay 0 is still played in each such bar, and the sequence moves on with every
  // tick instead of standing still.
  EXPECT_EQ(times, (std::vector<std::int64_t>{0, 1000, 2000, 3000}));
}

TEST(StepSequencer, TheBeatIndicatorIsOnForTwelveTicksOfFortyEight) {
  Rig rig({.sampleRate = 48000.0f});
  rig.patterns.bars[0] = {{}, 96};
  rig.bench->Run(1);
  EXPECT_EQ(rig.sequencer->BeatIndicator(), 100);
  // The run now totals 12001 samples, so tick 12 at sample 12000 has just been played and turns
  // the indicator off; 36000 more reach tick 48, where it comes on again.
  rig.bench->Run(12000);
  EXPECT_EQ(rig.sequencer->BeatIndicator(), 0);
  rig.bench->Run(36000);
  EXPECT_EQ(rig.sequencer->BeatIndicator(), 100);
}

// Running-status data, truncated messages, SysEx of any length, clocks without start and keys
// beyond 127 in a bar: nothing crashes, and after a stop every note that started has ended.
TEST(StepSequencer, DamagedMidiNeverCrashesOrSticksANote) {
  Rig rig({.sampleRate = 48000.0f, .fixedInputs = {{kClockSync, "1"}}});
  // Key 61 and the key beyond 127 have no note-off in the bar, so only the sequencer itself can
  // end them at the stop.
  rig.patterns.bars[0] = {{On(0, 60), {0, 0, PackMidi(0x90, 0xFF, 90)}, Off(1, 60), On(1, 61)}, 5};
  ModuleBench& b = *rig.bench;
  std::int64_t t = 10;
  const std::vector<std::vector<std::uint8_t>> junk = {
      {0x3C, 0x40}, {0x90}, {0x90, 0x40},      {0x80}, {}, {0xF0}, {0xF0, 0x7E, 0x01},
      {0xF8},       {0xF8}, {0xFD, 1, 2, 3, 4}};
  for (const auto& bytes : junk) b.SendMidi(kMidiIn, bytes, t++);
  for (std::size_t n : {5u, 64u, 300u, 5000u}) {
    // The filler is plain data with no closing byte, so each of these SysEx messages is also
    // unterminated.
    std::vector<std::uint8_t> sysex(n, 0x11);
    sysex.front() = 0xF0;
    b.SendMidi(kMidiIn, sysex, t++);
  }
  b.SendMidi(kMidiIn, {0xFA}, 100);
  for (int k = 0; k < 23; ++k) b.SendMidi(kMidiIn, {0xF8}, 200 + 10 * k);
  // Key 72 transposes by +12 between the clocks at 300 and 310. The 60 started at 300 gets its
  // note-off at 310, which must still go to key 60.
  b.SendMidi(kMidiIn, {0x90, 0xC8 & 0x7F, 1}, 305);  // a note-on at MIDI In transposes only
  b.SendMidi(kMidiIn, {0xFC}, 500);
  b.Run(600);
  std::map<std::int64_t, bool> sounding;
  int started = 0;
  for (const auto& n : rig.Notes()) {
    started += (n[1] & 0xF0) == 0x90;
    // The last message for a key decides, so a key left true was started and never ended.
    sounding[n[2]] = (n[1] & 0xF0) == 0x90;
  }
  // Guards against an empty pass: with no notes played, the check below would succeed without
  // testing anything.
  EXPECT_GT(started, 5);
  for (auto [key, on] : sounding)
    EXPECT_FALSE(on) << "key " << key << "\n" << testing::PrintToString(rig.Notes());
}

}  // namespace step_sequencer_test
}  // namespace
}  // namespace quillon::test
