// Notes through quillon.so as players and hosts send them: every note starts within a few
// milliseconds of its note-on and every note ends, at polyphony 6 (3 in reserve) and at 128 + 32
// voices, with the voices going straight to the outputs and summed by a "Monitor" on their way. The synthesizer voice project plays a sine per voice, so each key is heard at its own
// frequency; a release of 8 V lasts 0.7 x 2^(8 - 6.667) = 1.76 s from the sustain. Levels are
// fractions of one voice held at the sustain, 0.5 x the exponential VCA's gain at 7 V.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/vst2/Opcodes.h"
#include "platform/vst2/Records.h"
#include "tests/plugin/offline/RenderedSound.h"
#include "tests/plugin/support/TestStructureWriter.h"
#include "tests/support/InProcessHost.h"
#include "tools/projectwriter/SynthProjects.h"
#include "tests/support/TempFolder.h"
#include "tools/offline/OfflineRender.h"

namespace quillon::test {

using namespace quillon::projectwriter;

namespace {

constexpr double kRate = 44100.0;
constexpr std::int32_t kBlock = 128;
constexpr double kRelease = 1.76;  // seconds, from the sustain

double Level(const std::vector<float>& x, double from, double to, std::int32_t key) {
  const double sustain = 0.5 * (1.0 - (1.0 - std::exp(-0.9)) / (1.0 - std::exp(-3.0)));
  return SineAmplitude(x, static_cast<std::size_t>(from * kRate),
                       static_cast<std::size_t>(to * kRate), KeyHz(key), kRate) /
         sustain;
}

float Peak(const std::vector<float>& x, double from, double to) {
  const auto a = x.begin() + static_cast<std::ptrdiff_t>(from * kRate);
  const auto b =
      x.begin() + static_cast<std::ptrdiff_t>(std::min(to * kRate, static_cast<double>(x.size())));
  float peak = 0.0f;
  for (auto it = a; it < b; ++it) peak = std::max(peak, std::fabs(*it));
  return peak;
}

bool AllFinite(const std::vector<float>& x) {
  return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

MidiEvent Note(std::int32_t frame, std::int32_t key, bool on) {
  return {frame,
          {static_cast<std::uint8_t>(on ? 0x90 : 0x80), static_cast<std::uint8_t>(key), 100}};
}
MidiEvent Controller(std::int32_t frame, std::int32_t number, std::int32_t value) {
  return {frame, {0xB0, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(value)}};
}

// A host's event list of MIDI messages, built as hosts build them.
class HostEventList {
 public:
  explicit HostEventList(const std::vector<MidiEvent>& events)
      : midi_(events.size()), words_((vst2::vstEventsByteSize(events.size()) + 7) / 8) {
    record()->numEvents = static_cast<std::int32_t>(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      vst2::VstMidiEvent& e = midi_[i];
      e.type = vst2::kVstMidiType;
      e.byteSize = sizeof e;
      e.deltaFrames = events[i].deltaFrames;
      std::memcpy(e.midiData, events[i].bytes.data(),
                  std::min<std::size_t>(events[i].bytes.size(), 3));
      vst2::eventAt(*record(), i) = reinterpret_cast<vst2::VstEvent*>(&e);
    }
  }
  vst2::VstEvents* record() { return reinterpret_cast<vst2::VstEvents*>(words_.data()); }
  const vst2::VstMidiEvent& event(std::size_t i) const { return midi_[i]; }

 private:
  std::vector<vst2::VstMidiEvent> midi_;
  std::vector<std::intptr_t> words_;
};

// Drives quillon.so block by block and keeps the first output channel.
class LivePlayer {
 public:
  explicit LivePlayer(const std::filesystem::path& plugin) : host_(Options()) {
    loaded_ = host_.load(plugin);
    if (loaded_) host_.start();
  }
  bool loaded() const { return loaded_; }
  InProcessHost& host() { return host_; }
  // One block after the lists, each through an effProcessEvents call of its own, in order.
  void BlockAfter(const std::vector<HostEventList*>& lists) {
    for (HostEventList* list : lists) host_.dispatch(vst2::effProcessEvents, 0, 0, list->record());
    AudioBlock block = host_.makeBlock(kBlock);
    host_.run(block);
    out.insert(out.end(), block.outputs[0].begin(), block.outputs[0].end());
  }
  void Block(const std::vector<MidiEvent>& events = {}) {
    HostEventList list(events);
    BlockAfter(events.empty() ? std::vector<HostEventList*>{} : std::vector<HostEventList*>{&list});
  }
  void Play(double seconds) {
    const double end = static_cast<double>(out.size()) + seconds * kRate - 0.5;
    while (static_cast<double>(out.size()) < end) Block();
  }
  double Now() const { return static_cast<double>(out.size()) / kRate; }

  std::vector<float> out;

 private:
  static HostOptions Options() {
    HostOptions o;
    o.sampleRate = kRate;
    o.blockSize = kBlock;
    return o;
  }
  InProcessHost host_;
  bool loaded_ = false;
};

struct VoiceSetting {
  std::int32_t polyphony;
  std::int32_t reserve;
  VoiceSum sum;
};

std::string SettingName(const testing::TestParamInfo<VoiceSetting>& info) {
  static const char* const kSums[] = {"Outputs", "Monitor", "Combiner"};
  return "Polyphony" + std::to_string(info.param.polyphony) +
         kSums[static_cast<int>(info.param.sum)];
}

class NotesEnd : public testing::TestWithParam<VoiceSetting> {
 protected:
  void SetUp() override {
    const VoiceSetting v = GetParam();
    plugin_ = BundleForTest(QUILLON_PLUGIN,
                            WriteSynthProject({.midi = true,
                                               .waveform = 0,
                                               .polyphony = v.polyphony,
                                               .reserveVoices = v.reserve,
                                               .releaseVolts = 8,
                                               .sum = v.sum}),
                            folder_.Path(), SettingName({v, 0}) + ".so");
  }
  // Ends with every voice gone silent: the release is over and no note is left sounding.
  static void ExpectAllEnded(const std::vector<float>& x, double from) {
    EXPECT_EQ(Peak(x, from, static_cast<double>(x.size()) / kRate), 0.0f)
        << "a note is still sounding";
  }

  TempFolder folder_;
  std::filesystem::path plugin_;
};

INSTANTIATE_TEST_SUITE_P(Voices, NotesEnd,
                         testing::Values(VoiceSetting{6, 3, VoiceSum::outputs},
                                         VoiceSetting{128, 32, VoiceSum::outputs},
                                         VoiceSetting{6, 3, VoiceSum::monitor},
                                         VoiceSetting{128, 32, VoiceSum::monitor}),
                         SettingName);

// Every way of summing the voices on their way out, the "Voice Combiner" too.
class RolledChords : public NotesEnd {};
INSTANTIATE_TEST_SUITE_P(Voices, RolledChords,
                         testing::Values(VoiceSetting{6, 3, VoiceSum::outputs},
                                         VoiceSetting{128, 32, VoiceSum::outputs},
                                         VoiceSetting{6, 3, VoiceSum::monitor},
                                         VoiceSetting{128, 32, VoiceSum::monitor},
                                         VoiceSetting{6, 3, VoiceSum::combiner},
                                         VoiceSetting{128, 32, VoiceSum::combiner}),
                         SettingName);

// Renders the notes offline and gives the first channel.
std::vector<float> Render(const std::filesystem::path& plugin,
                          const std::vector<tools::NoteSpec>& notes, double seconds) {
  tools::RenderOptions options;
  options.plugin = plugin;
  options.blockSize = kBlock;
  options.seconds = seconds;
  options.midi = tools::NotesToMessages(notes, kRate);
  std::string error;
  const auto wav = tools::Render(options, error);
  EXPECT_TRUE(wav) << error;
  return wav ? Channel(*wav, 0) : std::vector<float>{};
}

// Sounding 10 ms after its note-on (the attack takes 10 ms more) and by 40 ms, where it was not
// before.
void ExpectEveryNoteStarts(const std::vector<float>& x, const std::vector<tools::NoteSpec>& notes) {
  for (const tools::NoteSpec& n : notes) {
    const double after = Level(x, n.start + 0.010, n.start + 0.040, n.note);
    const double before = Level(x, n.start - 0.040, n.start - 0.010, n.note);
    EXPECT_GT(after, 0.6) << "key " << n.note << " at " << n.start << " s";
    EXPECT_GT(after - before, 0.3) << "key " << n.note << " at " << n.start << " s";
  }
}

// 25 chords of eight keys three semitones apart, each held 0.3 s, one every 0.6 s, so each chord
// is struck while the last still releases: at polyphony 6 every chord is wider than the polyphony
// and the releasing voices are cut for it. Keys alternate between two interleaved chords so that
// no key sounds next to one a semitone away.
TEST_P(NotesEnd, ALongPhraseOfWideChordsStartsEveryNoteOnTimeAndEndsEveryNote) {
  constexpr std::int32_t kChords = 25;
  constexpr double kSpacing = 0.6, kHold = 0.3, kFirst = 0.1;
  std::vector<tools::NoteSpec> notes;
  for (std::int32_t c = 0; c < kChords; ++c)
    for (std::int32_t i = 0; i < 8; ++i)
      notes.push_back({kFirst + c * kSpacing, kHold, (c % 2 ? 75 : 72) + 6 * i, 100});
  ASSERT_EQ(notes.size(), 200u);
  const double lastOff = kFirst + (kChords - 1) * kSpacing + kHold;
  const std::vector<float> x = Render(plugin_, notes, lastOff + kRelease + 0.4);
  ExpectEveryNoteStarts(x, notes);
  EXPECT_TRUE(AllFinite(x));
  ExpectAllEnded(x, lastOff + kRelease + 0.1);
}

// 50 rolled chords of four keys, 30 ms between keys, each held 0.25 s and releasing for 1.76 s,
// one every 0.5 s: about sixteen notes sound at any time, so at polyphony 6 every chord cuts
// releasing voices, which must fade and free for the chord after. Two interleaved chords, as
// above.
TEST_P(RolledChords, EveryNoteSoundsWithin40MsAndEndsAfterItsRelease) {
  constexpr std::int32_t kChords = 50;
  constexpr double kSpacing = 0.5, kHold = 0.25, kRoll = 0.03, kFirst = 0.1;
  std::vector<tools::NoteSpec> notes;
  for (std::int32_t c = 0; c < kChords; ++c)
    for (std::int32_t i = 0; i < 4; ++i)
      notes.push_back({kFirst + c * kSpacing + i * kRoll, kHold, (c % 2 ? 75 : 72) + 6 * i, 100});
  const double lastOff = notes.back().start + kHold;
  const std::vector<float> x = Render(plugin_, notes, lastOff + kRelease + 0.4);
  ExpectEveryNoteStarts(x, notes);
  // The last chord rings through its whole release, then nothing sounds.
  for (std::size_t i = notes.size() - 4; i < notes.size(); ++i)
    EXPECT_GT(Level(x, lastOff + 0.5, lastOff + 0.6, notes[i].note), 0.2) << notes[i].note;
  EXPECT_TRUE(AllFinite(x));
  ExpectAllEnded(x, lastOff + kRelease + 0.1);
}

// 2,000 messages in one block: 698 short notes over 60 keys, 300 controllers, 250 pitch bends
// (the last one centred), 50 channel pressures, then four notes that stay held. None is lost:
// the four sound once the burst is over, and after their note-offs nothing sounds.
std::vector<MidiEvent> Burst(std::int32_t messages, const std::vector<std::int32_t>& held) {
  std::vector<MidiEvent> burst;
  const std::int32_t notePairs = (messages - 600 - static_cast<std::int32_t>(held.size())) / 2;
  for (std::int32_t m = 0; m < notePairs; ++m) {
    burst.push_back(Note(0, 36 + m % 60, true));
    burst.push_back(Note(0, 36 + m % 60, false));
    if (m < 300) burst.push_back(Controller(0, 1, m % 128));
    if (m < 250)
      burst.push_back({0, {0xE0, 0x00, static_cast<std::uint8_t>(m == 249 ? 64 : m % 128)}});
    if (m < 50) burst.push_back({0, {0xD0, static_cast<std::uint8_t>(m)}});
  }
  for (std::int32_t key : held) burst.push_back(Note(0, key, true));
  for (std::size_t i = 0; i < burst.size(); ++i)
    burst[i].deltaFrames = static_cast<std::int32_t>(i * kBlock / burst.size());
  return burst;
}

void ExpectHeldThenEnded(LivePlayer& p, const std::vector<std::int32_t>& held, double struck) {
  p.Play(0.4);
  for (std::int32_t key : held)
    EXPECT_GT(Level(p.out, struck + 0.15, struck + 0.35, key), 0.6) << "key " << key;
  std::vector<MidiEvent> offs;
  for (std::int32_t key : held) offs.push_back(Note(0, key, false));
  p.Block(offs);
  const double off = p.Now();
  p.Play(kRelease + 0.4);
  EXPECT_TRUE(AllFinite(p.out));
  EXPECT_EQ(Peak(p.out, off + kRelease + 0.1, p.Now()), 0.0f) << "a note is still sounding";
}

TEST_P(NotesEnd, TwoThousandMessagesInOneBlockLoseNoEventAndLeaveNoNoteSounding) {
  LivePlayer p(plugin_);
  ASSERT_TRUE(p.loaded()) << p.host().error();
  const std::vector<std::int32_t> held = {84, 88, 91, 96};
  const std::vector<MidiEvent> burst = Burst(2000, held);
  ASSERT_EQ(burst.size(), 2000u);
  p.Block(burst);
  ExpectHeldThenEnded(p, held, 0.0);
}

// Controller 123 (all notes off), controller 120 (all sound off), or a suspend and resume (resume
// sends all sound off), one block after a chord of twelve keys: at polyphony 6 nine sound and
// three wait for voices cut for them. Every note ends, and none that waited starts afterwards.
TEST_P(NotesEnd, AllNotesOffAndSuspendResumeEndEveryNote) {
  for (const std::int32_t controller : {123, 120, 0}) {
    SCOPED_TRACE(controller ? "controller " + std::to_string(controller)
                            : std::string("suspend and resume"));
    LivePlayer p(plugin_);
    ASSERT_TRUE(p.loaded()) << p.host().error();
    std::vector<MidiEvent> chord;
    for (std::int32_t k = 0; k < 12; ++k) chord.push_back(Note(0, 60 + 4 * k, true));
    p.Block(chord);
    EXPECT_GT(Peak(p.out, 0.0, p.Now()), 0.01f) << "the notes have begun";
    const double end = p.Now();
    if (controller) {
      p.Block({Controller(0, controller, 0)});
    } else {
      p.host().suspend();
      p.host().resume();
    }
    p.Play(3.0);
    // Muted within a few milliseconds of the message, and silent from then on.
    EXPECT_EQ(Peak(p.out, end + 0.02, p.Now()), 0.0f) << "a note still sounds";
  }
}

// Hosts may send several event lists before one block: both are heard, in the order given (a
// note-on in the first list and its note-off at the same frame in the second end the note). The
// lists are only read: a negative frame offset stays as the host wrote it.
TEST_P(NotesEnd, TwoEventListsInOneBlockAreBothHeardInOrder) {
  LivePlayer p(plugin_);
  ASSERT_TRUE(p.loaded()) << p.host().error();
  HostEventList first({Note(10, 72, true), Note(5, 84, true), Note(-7, 90, true)});
  HostEventList second({Note(20, 79, true), Note(5, 84, false)});
  p.BlockAfter({&first, &second});
  EXPECT_EQ(first.event(2).deltaFrames, -7);
  p.Play(0.3);
  for (std::int32_t key : {72, 79, 90})
    EXPECT_GT(Level(p.out, 0.1, 0.3, key), 0.6) << "key " << key;
  EXPECT_LT(Level(p.out, 0.1, 0.3, 84), 0.05) << "84 ended by the second list";
  p.Block({Note(0, 72, false), Note(0, 79, false), Note(0, 90, false)});
  const double off = p.Now();
  p.Play(kRelease + 0.4);
  EXPECT_EQ(Peak(p.out, off + kRelease + 0.1, p.Now()), 0.0f);
}

// What a misbehaving host sends: 10,000 events in one block, frame offsets outside the block,
// note-offs without note-ons, a resume without a suspend. Nothing that fits is lost, nothing
// sticks, nothing is not finite.
TEST_P(NotesEnd, BadHostInputLosesNothingThatFitsAndLeavesNothingSounding) {
  const std::vector<std::int32_t> held = {84, 88, 91, 96};
  {
    SCOPED_TRACE("10,000 events in one block");
    LivePlayer p(plugin_);
    ASSERT_TRUE(p.loaded());
    p.Block(Burst(10000, held));
    ExpectHeldThenEnded(p, held, 0.0);
  }
  {
    SCOPED_TRACE("frame offsets outside the block, note-offs without note-ons, a second resume");
    LivePlayer p(plugin_);
    ASSERT_TRUE(p.loaded());
    std::vector<MidiEvent> strays;
    for (std::int32_t key = 0; key < 128; ++key) strays.push_back(Note(key % kBlock, key, false));
    p.Block(strays);
    p.host().resume();
    p.Block({Note(-1000, 84, true), Note(kBlock, 88, true), Note(1 << 30, 91, true),
             Note(-1, 96, true)});
    ExpectHeldThenEnded(p, held, p.Now() - kBlock / kRate);
  }
}

}  // namespace
}  // namespace quillon::test
