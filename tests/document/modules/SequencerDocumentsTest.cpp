// The pattern sequencer documents: their records (version gate, counts a damaged file overstates),
// a new document's patterns, the bars a drum or melodic pattern gives, pattern selection and the
// song, and a project of the test writer whose drum sequencer plays its stored pattern under a
// real engine.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "document/modules/CDrumSeq.h"
#include "document/modules/CStepSeq2.h"
#include "engine/module/ModuleClass.h"
#include "modules/control/ug_midi_device.h"
#include "modules/control/ug_step_sequencer.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"
#include "tests/document/DocumentFakes.h"
#include "tests/document/loader/ProjectFixture.h"
#include "tools/projectwriter/ArchiveWriter.h"
#include "tools/projectwriter/SequencerRecords.h"

namespace quillon::test {
namespace {

using SeqEvents = std::vector<std::array<std::uint32_t, 2>>;  // {delay, message}

// Each delay counts ticks from the event before it, not from the start of the bar, so two events
// on the same tick show as a delay followed by 0.
SeqEvents SeqBarEvents(const MidiBar& bar) {
  SeqEvents events;
  for (std::size_t i = 0; i < bar.Size(); ++i)
    events.push_back({static_cast<std::uint32_t>(bar.At(i).delay), bar.At(i).message});
  return events;
}

std::uint32_t SeqOn(std::uint32_t key, std::uint32_t velocity) {
  return PackMidi(0x90, key, velocity);
}
std::uint32_t SeqOff(std::uint32_t key, std::uint32_t velocity) {
  return PackMidi(0x80, key, velocity);
}
// Controller 1 is the MIDI modulation wheel.
std::uint32_t SeqMod(std::uint32_t value) { return PackMidi(0xB0, 1, value); }

// One sequencer record (CUG's fields, then `fields`) followed by a sentinel, read back at `version`.
template <class Doc>
std::unique_ptr<Doc> ReadSeqRecord(const char* className, std::int32_t version,
                                   const std::function<void(ArchiveObject&)>& fields) {
  ArchiveModel model;
  // These are the base record's fields in reading order, with 7 as the handle. The int32 that
  // versions 119000 to 120240 carry after the rectangle is not written, so callers must pass a
  // version outside that range.
  auto& record =
      model.Make(className).Null().Int32(7).Int32(0).Wstring(u"Seq").Int16(0).Rect(0, 0, 40, 30);
  fields(record);
  ArchiveWriter writer;
  writer.WriteObject(&record);
  // The value behind the record shows whether the reader stopped at the right byte: one field too
  // many or too few and the later read does not give 0x5E71.
  writer.Archive() << std::int32_t{0x5E71};
  const std::vector<std::uint8_t> bytes = writer.TakeBytes();
  LoadingFileVersionScope scope(version);
  platform::CArchive ar(bytes);
  // Ownership passes to the pointer at once, so an exception from a later step still frees the
  // document. Exceptions are let through to the caller, which the damage tests rely on.
  std::unique_ptr<Doc> doc(ar.ReadObjectAs<Doc>());
  EXPECT_NE(doc, nullptr);
  if (!doc) return doc;
  ar.Adopt(nullptr, doc.get());
  EXPECT_EQ(ar.Read<std::int32_t>(), 0x5E71) << "the record's end";
  ar.FinishLoad();
  return doc;
}

TEST(SequencerDocuments, APatternRecordHasItsPanelRectangleFrom111000) {
  TestModuleRegistry registry;
  // The two versions stand on either side of the gate. The fields are written for the same version
  // they are read at, and the sentinel in ReadSeqRecord catches a rectangle read or skipped
  // wrongly.
  for (std::int32_t version : {110999, 111000}) {
    SCOPED_TRACE(version);
    PatternSongFields song{
        .tempo = 95.5f, .songMode = true, .song = {4, 2, -1}, .currentPattern = 3};
    auto doc = ReadSeqRecord<CPattSeq>("CPattSeq", version, PattSeqFields(version, song));
    EXPECT_EQ(doc->Tempo(), 95.5f);
    EXPECT_TRUE(doc->SongMode());
    EXPECT_EQ(doc->SongEntry(0), 4);
    EXPECT_EQ(doc->SongEntry(2), -1);
    // The stored song has three entries, so index 3 lies past its end and has to read as -1 like
    // the stored end mark.
    EXPECT_EQ(doc->SongEntry(3), -1);
    EXPECT_EQ(doc->CurrentPattern(), 3);
    EXPECT_EQ(doc->GetTitle(), u"Seq");
  }
}

// Counts beyond 100 song entries, 32 patterns or 32 steps are read whole and the surplus dropped.
TEST(SequencerDocuments, CountsADamagedFileOverstatesAreCutAtTheDocumentsLimits) {
  TestModuleRegistry registry;
  const std::int32_t v = kCurrentFileVersion;
  std::vector<std::int32_t> longSong(130);
  // The repeating values make a shifted read visible: entry 99, the last one kept, must be 99 % 7
  // = 1.
  for (std::int32_t i = 0; i < 130; ++i) longSong[static_cast<std::size_t>(i)] = i % 7;
  DrumPatterns drums = DefaultDrumPatterns();
  // Pattern 5 stores 40 steps, of which 0 to 31 are kept. Pattern 6 still having its 16 steps
  // shows that the 8 surplus ones were consumed and did not spill into the next pattern.
  drums[5] = std::vector<std::uint32_t>(40, 0x4);
  auto drum = ReadSeqRecord<CDrumSeq>("CDrumSeq", v, DrumSeqFields(v, {.song = longSong}, drums));
  EXPECT_EQ(drum->SongEntry(99), 99 % 7);
  EXPECT_EQ(drum->PatternLength(5), 32);
  EXPECT_EQ(drum->Step(5, 31), 0x4u);
  EXPECT_EQ(drum->PatternLength(6), 16);

  MelodicPatterns melodic(32, std::vector<MelodicStepFields>(2));
  // One step more than the limit of 32, so step 31 is the last one kept. The five fields have
  // different values, so a swapped pair would show.
  melodic[0] = std::vector<MelodicStepFields>(
      33, {.note = 50, .velocity = 70, .modulation = 9, .extra = 3, .tie = true});
  auto seq2 = ReadSeqRecord<CStepSeq2>("CStepSeq2", v, StepSeq2Fields(v, {}, melodic));
  EXPECT_EQ(seq2->PatternLength(0), 32);
  const MelodicStep step = seq2->Step(0, 31);
  EXPECT_EQ(step.note, 50);
  EXPECT_EQ(step.velocity, 70);
  EXPECT_EQ(step.modulation, 9);
  EXPECT_EQ(step.extra, 3);
  EXPECT_TRUE(step.tie);

  // Here both counts are too high: 35 patterns against 32, and 40 steps in pattern 1. Pattern 31
  // is the last kept, and its length of 3 shows that the long pattern before it was read to its
  // end.
  MelodicPatterns old(35, std::vector<MelodicStepFields>(3, {.note = 40}));
  old[1] = std::vector<MelodicStepFields>(40, {.note = 41});
  auto seq = ReadSeqRecord<CStepSeq>("CStepSeq", v, StepSeqFields(88.0f, old, true, longSong));
  EXPECT_EQ(seq->PatternLength(1), 32);
  EXPECT_EQ(seq->Step(1, 31)[0], 41);
  EXPECT_EQ(seq->PatternLength(31), 3);
  EXPECT_EQ(seq->SongEntry(99), 99 % 7);
  EXPECT_TRUE(seq->SongMode());
  EXPECT_EQ(seq->Tempo(), 88.0f);
}

TEST(SequencerDocuments, ANegativeCountOrOneTheFileCannotHoldIsDamage) {
  TestModuleRegistry registry;
  const std::int32_t v = kCurrentFileVersion;
  const auto negativeSong = [](ArchiveObject& o) {
    o.Int32(0).Float(120).Int32(0).Int32(-1).Int32(1);
  };
  EXPECT_THROW(ReadSeqRecord<CPattSeq>("CPattSeq", v, negativeSong), platform::CArchiveException);
  const auto hugeSteps = [](ArchiveObject& o) {
    // The song fields in front are valid, so the exception has to come from the count that
    // follows: it claims 2147483647 steps while the record holds one.
    PattSeqFields(kCurrentFileVersion, {})(o);
    o.Int32(0x7FFFFFFF).UInt32(2);
  };
  EXPECT_THROW(ReadSeqRecord<CDrumSeq>("CDrumSeq", v, hugeSteps), platform::CArchiveException);
  const auto negativePatterns = [](ArchiveObject& o) { o.Rect(0, 0, 1, 1).Int32(-3).Float(120); };
  EXPECT_THROW(ReadSeqRecord<CStepSeq>("CStepSeq", v, negativePatterns),
               platform::CArchiveException);
}

TEST(SequencerDocuments, NewDocumentsHoldTheirDefaultPatternsAndShowPatternOne) {
  CDrumSeq drum;
  // Each bit of a step is a row: 0x2 is the kick and 0x4 the snare, so 0x6 on steps 4 and 12 plays
  // both, while steps 0 and 8 have the kick alone.
  const std::uint32_t beat[16] = {0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0,
                                  0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0};
  for (std::int32_t p = 0; p < 32; ++p) {
    ASSERT_EQ(drum.PatternLength(p), 16) << p;
    // The loop goes past the length of 16 on purpose: steps 16 to 31 exist in the document and
    // must be zero, not left unset.
    for (std::int32_t s = 0; s < 32; ++s)
      ASSERT_EQ(drum.Step(p, s), s < 16 ? beat[s] : 0u) << p << "/" << s;
  }
  EXPECT_EQ(drum.CurrentPattern(), 1);
  EXPECT_EQ(drum.SelectedRow(), 1);
  EXPECT_EQ(drum.FaceStyle(), 1);
  EXPECT_EQ(drum.Tempo(), 120.0f);
  EXPECT_FALSE(drum.SongMode());
  EXPECT_EQ(drum.SongEntry(0), 1);
  EXPECT_EQ(drum.SongEntry(1), -1);

  CStepSeq2 melodic;
  EXPECT_EQ(melodic.CurrentPattern(), 1);
  EXPECT_EQ(melodic.FaceStyle(), 0);
  EXPECT_EQ(melodic.PatternLength(31), 16);
  const MelodicStep step = melodic.Step(31, 15);
  EXPECT_EQ(step.note, 48);
  EXPECT_EQ(step.velocity, 100);
  EXPECT_EQ(step.extra, 1);
  EXPECT_EQ(step.modulation, 0);
  EXPECT_FALSE(step.tie);
}

TEST(SequencerDocuments, ADrumPatternGivesNoteOnsThenTheirNoteOffsOneTickLater) {
  struct Case {
    std::vector<std::uint32_t> steps;
    SeqEvents events;
    std::int64_t length;
  };
  // A step lasts 6 ticks. Bit 0 is no note but raises the step's velocity from 90 to 110. In the
  // second case the notes start at ticks 6 and 12; the first ends at 7, which leaves a delay of 5
  // to the next, and three steps give a length of 18. With no steps the bar is silent yet still 6
  // ticks long.
  const std::vector<Case> cases = {
      // Accent, kick and snare: 110; offs one tick later.
      {{0x7},
       {{0, SeqOn(35, 110)}, {0, SeqOn(38, 110)}, {1, SeqOff(35, 110)}, {0, SeqOff(38, 110)}},
       6},
      {{0, 0x800, 0x10000},
       {{6, SeqOn(42, 90)}, {1, SeqOff(42, 90)}, {5, SeqOn(75, 90)}, {1, SeqOff(75, 90)}},
       18},
      // Bits above the 17 rows (a damaged file) play nothing.
      {{0xFFFE0000u, 0x2}, {{6, SeqOn(35, 90)}, {1, SeqOff(35, 90)}}, 12},
      {{}, {}, 6},
  };
  for (const Case& c : cases) {
    CDrumSeq doc;
    // SetPatternLength takes no pattern number and works on the current pattern, so pattern 4 has
    // to be selected before its length is set.
    doc.SetCurrentPattern(4);
    doc.SetPatternLength(static_cast<std::int32_t>(c.steps.size()));
    for (std::size_t s = 0; s < c.steps.size(); ++s)
      doc.SetStep(4, static_cast<std::int32_t>(s), c.steps[s]);
    MidiBar bar;
    doc.FillBar(4, bar);
    EXPECT_EQ(SeqBarEvents(bar), c.events) << testing::PrintToString(c.steps);
    EXPECT_EQ(bar.length, c.length);
  }
}

TEST(SequencerDocuments, AMelodicPatternPlaysItsNotesTiesAndModulation) {
  using S = MelodicStep;
  struct Case {
    const char* name;
    std::vector<S> steps;
    SeqEvents events;
    std::int64_t length;
  };
  // The step values are note, velocity, extra, modulation and tie. An untied note ends 5 ticks
  // into its 6-tick step, so plain notes start at 0 and 6 and end at 5 and 11. Modulation goes out
  // at the start and again only when it changes, ahead of that step's notes. A note of -1 is a
  // rest. Unlike a drum pattern, one without steps gives a bar of length 0.
  const std::vector<Case> cases = {
      {"plain notes",
       {{60, 100, 1, 0, false}, {62, 80, 1, 0, false}},
       {{0, SeqMod(0)},
        {0, SeqOn(60, 100)},
        {5, SeqOff(60, 100)},
        {1, SeqOn(62, 80)},
        {5, SeqOff(62, 80)}},
       12},
      {"a tie into the same note plays no new note-on",
       {{60, 100, 1, 0, true}, {60, 90, 1, 0, false}},
       {{0, SeqMod(0)}, {0, SeqOn(60, 100)}, {11, SeqOff(60, 90)}},
       12},
      {"a tie into another note: new note-on, then the old note-off",
       {{60, 100, 1, 0, true}, {64, 90, 1, 0, false}},
       {{0, SeqMod(0)},
        {0, SeqOn(60, 100)},
        {6, SeqOn(64, 90)},
        {0, SeqOff(60, 100)},
        {5, SeqOff(64, 90)}},
       12},
      {"a rest ends a tied note",
       {{60, 100, 1, 5, true}, {-1, 0, 1, 7, false}},
       {{0, SeqMod(5)}, {0, SeqOn(60, 100)}, {6, SeqMod(7)}, {0, SeqOff(60, 100)}},
       12},
      {"a tie open at the end closes 7 ticks after the last step",
       {{60, 100, 1, 0, false}, {62, 100, 1, 0, true}},
       {{0, SeqMod(0)},
        {0, SeqOn(60, 100)},
        {5, SeqOff(60, 100)},
        {1, SeqOn(62, 100)},
        {7, SeqOff(62, 100)}},
       13},
      // The step after a tie carried on ends the note; a third step of that note starts it again.
      {"a carried-on note ends with its step",
       {{60, 100, 1, 0, true}, {60, 100, 1, 0, false}, {60, 100, 1, 0, false}},
       {{0, SeqMod(0)},
        {0, SeqOn(60, 100)},
        {11, SeqOff(60, 100)},
        {1, SeqOn(60, 100)},
        {5, SeqOff(60, 100)}},
       18},
      {"out-of-range values are kept to MIDI data bytes",
       {{300, -4, 1, 200, false}},
       {{0, SeqMod(127)}, {0, SeqOn(127, 0)}, {5, SeqOff(127, 0)}},
       6},
      {"no steps", {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStepSeq2 doc;
    doc.SetCurrentPattern(0);
    doc.SetPatternLength(static_cast<std::int32_t>(c.steps.size()));
    for (std::size_t s = 0; s < c.steps.size(); ++s)
      doc.SetStep(0, static_cast<std::int32_t>(s), c.steps[s]);
    MidiBar bar;
    doc.FillBar(0, bar);
    EXPECT_EQ(SeqBarEvents(bar), c.events);
    EXPECT_EQ(bar.length, c.length);
  }
}

TEST(SequencerDocuments, PatternsOutsideTheDocumentPlayAsEmptyBars) {
  CDrumSeq doc;
  // -1 and 32 lie just outside the valid range 0 to 31. Such a bar has no events but keeps the
  // length of one step, 6 ticks.
  for (std::int32_t pattern : {-1, -99, 32, 1000}) {
    MidiBar bar;
    doc.FillBar(pattern, bar);
    EXPECT_TRUE(bar.IsEmpty()) << pattern;
    EXPECT_EQ(bar.length, 6) << pattern;
  }
}

TEST(SequencerDocuments, SelectingAPatternCutsItAt31AndInSongModeWritesTheSong) {
  CStepSeq2 doc;
  doc.SetCurrentPattern(40);
  EXPECT_EQ(doc.CurrentPattern(), 31);
  // A new document's song is 1 followed by the end mark -1. Selecting 7 now overwrites entry 0,
  // the current song position, and leaves the end mark in place.
  doc.SetSongMode(true);
  doc.SetCurrentPattern(7);
  EXPECT_EQ(doc.SongEntry(0), 7);
  EXPECT_EQ(doc.SongEntry(1), -1);
}

// "Seq Midi Sink": records the MIDI it is sent.
class SeqMidiSink : public ug_midi_device {
 public:
  ug_base* Create() override { return new SeqMidiSink; }
  void ListInterface(PinList& pins) override { pins.MidiIn(u"MIDI In"); }
  void OnMidiData(std::int64_t time, std::span<const std::uint8_t> message) override {
    // The mask drops the channel, so note-ons of any channel count. Note-offs and controllers are
    // left out, which keeps the expected lists down to time, key and velocity of each start.
    if (message.size() == 3 && (message[0] & 0xF0) == 0x90)
      noteOns.push_back({time, message[1], message[2]});
  }
  std::vector<std::array<std::int64_t, 3>> noteOns;
};
// SeqProject's type record uses this same name, which lets the loaded sink bind to this class.
QUILLON_REGISTER_MODULE(SeqMidiSink, u"Seq Midi Sink", 0, 0, ModuleFlag::onStructure);

struct SeqProject {
  explicit SeqProject(std::function<void(ArchiveObject&)> fields) : r(kCurrentFileVersion) {
    auto& sequencerType = r.Type(u"Drum Sequencer", 0x1180, SequencerPins());
    auto& sinkType = r.Type(u"Seq Midi Sink", 0x1100, {{u"MIDI In", 0, 2, 0, u""}});
    root = &r.Structure(u"Main", 10);
    // The class name makes the loader create a CDrumSeq document for this module, and classFields
    // supplies the values that follow the base record.
    auto& seq = r.Module(sequencerType, u"Drums", 11, "CDrumSeq");
    seq.classFields = std::move(fields);
    auto& sink = r.Module(sinkType, u"Sink", 12);
    // The wire leaves from plug 3 of the sequencer, so this depends on the order of the pins in
    // SequencerPins.
    for (const ArchiveObject* child :
         {seq.record, sink.record, r.Wire(*seq.plugs[3], *sink.plugs[0], 13)})
      r.AddChild(*root, child);
  }
  DocumentRecords r;
  ModuleRecord* root;
};

// 44100 Hz at 120 beats per minute: 918.75 samples a tick, the fractions carried.
std::int64_t SeqTickTime(std::int32_t tick) {
  std::int64_t time = 0;
  float remainder = 0.0f;
  for (std::int32_t n = 0; n < tick; ++n) {
    const float x = 44100.0f * 0.020833334f + remainder;
    time += static_cast<std::int64_t>(x);
    remainder = x - std::floor(x);
  }
  return time;
}

TEST(SequencerDocuments, ADrumSequencerOfAWrittenProjectPlaysItsStoredPattern) {
  DrumPatterns patterns(32, std::vector<std::uint32_t>{});
  patterns[3] = {0x3, 0, 0, 0x800};  // accented kick on step 0, closed hi-hat on step 3
  SeqProject project(
      DrumSeqFields(kCurrentFileVersion, {.tempo = 90.0f, .currentPattern = 3}, patterns));
  ProjectFixture f;
  f.Load(project.r.WriteTree(*project.root), kCurrentFileVersion);
  auto* doc = dynamic_cast<CDrumSeq*>(f.Find(u"Drums"));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->CurrentPattern(), 3);
  f.Start();
  auto* sink = f.Dsp<SeqMidiSink>(u"Sink");
  auto* sequencer = f.Dsp<ug_step_sequencer>(u"Drums");
  ASSERT_NE(sink, nullptr);
  ASSERT_NE(sequencer, nullptr);
  // Tick 48 falls at sample 44100, inside block 460, since 44100 / 96 is 459 and a remainder. The
  // added block makes the first note of the third bar part of the result.
  f.Run(static_cast<std::int32_t>(SeqTickTime(48) / kDocBlock + 1));
  // Open plays at 120 beats per minute whatever the document's tempo: two bars of 24 ticks.
  const std::vector<std::array<std::int64_t, 3>> expected = {{SeqTickTime(0), 35, 110},
                                                             {SeqTickTime(18), 42, 90},
                                                             {SeqTickTime(24), 35, 110},
                                                             {SeqTickTime(42), 42, 90},
                                                             {SeqTickTime(48), 35, 110}};
  EXPECT_EQ(sink->noteOns, expected);
  // The fixture's destructor makes this call again, so it must tolerate being repeated.
  f.Root().ForgetDspObjects();
  doc->Refresh();  // no twin: nothing to read
}

TEST(SequencerDocuments, AnEditAfterStartGivesTheTwinTheDocumentsTempoAndANewBar) {
  // Every pattern has four silent steps, so bars stay 24 ticks long. Only 3 and 5 get a hit, on
  // different rows, so the key tells which pattern played.
  DrumPatterns patterns(32, std::vector<std::uint32_t>(4, 0));
  patterns[3][0] = 0x2;
  patterns[5][0] = 0x4;
  SeqProject project(
      DrumSeqFields(kCurrentFileVersion, {.tempo = 100.0f, .currentPattern = 3}, patterns));
  ProjectFixture f;
  f.Load(project.r.WriteTree(*project.root), kCurrentFileVersion);
  auto* doc = dynamic_cast<CDrumSeq*>(f.Find(u"Drums"));
  f.Start();
  auto* sequencer = f.Dsp<ug_step_sequencer>(u"Drums");
  auto* sink = f.Dsp<SeqMidiSink>(u"Sink");
  // One block has to run before the edit so that pattern 3's bar is already playing and its first
  // note is out.
  f.Run(1);
  doc->SetCurrentPattern(5);
  // This comes to 44100 / (100 / 60 * 24) = 1102.5 samples a tick. The exact comparison needs the
  // same float constants in the same form.
  EXPECT_EQ(sequencer->SamplesPerTick(), 44100.0f / (100.0f * 0.016666668f * 24.0f));
  // 520 blocks are 49920 samples. At 1102.5 samples a tick a 24-tick bar takes 26460, so the bar
  // after the edit starts well within the run.
  f.Run(static_cast<std::int32_t>(50000 / kDocBlock));
  ASSERT_GE(sink->noteOns.size(), 2u);
  EXPECT_EQ(sink->noteOns[0][1], 35);  // pattern 3's first step
  EXPECT_EQ(sink->noteOns[1][1], 38);  // the next bar plays pattern 5
  doc->Refresh();
  EXPECT_TRUE(doc->PlayPosition() == 0.0f || doc->PlayPosition() == 1.0f);
}

TEST(SequencerDocuments, InSongModeTheDocumentFollowsTheEntryTheTwinPlays) {
  // One step per pattern makes each bar only 6 ticks long, so the song moves on after a short run.
  DrumPatterns patterns(32, std::vector<std::uint32_t>(1, 0x2));
  SeqProject project(DrumSeqFields(kCurrentFileVersion,
                                   {.songMode = true, .song = {2, 6, 9, -1}, .currentPattern = 4},
                                   patterns));
  ProjectFixture f;
  f.Load(project.r.WriteTree(*project.root), kCurrentFileVersion);
  auto* doc = dynamic_cast<CDrumSeq*>(f.Find(u"Drums"));
  f.Start();
  f.Run(1);
  // The document takes its position from the twin in Refresh, so it has to be called before the
  // checks. It then shows song entry 1, pattern 6, in place of the stored pattern 4.
  doc->Refresh();
  EXPECT_EQ(doc->SongPositionShown(), 1);
  EXPECT_EQ(doc->CurrentPattern(), 6);
  // Tick 6 is at sample 5512, so this adds 58 blocks, or 5568 samples. With the first block that
  // crosses one bar line and stops before the next at tick 12, so the position rises by exactly
  // one.
  f.Run(static_cast<std::int32_t>(SeqTickTime(6) / kDocBlock + 1));
  doc->Refresh();
  EXPECT_EQ(doc->SongPositionShown(), 2);
  EXPECT_EQ(doc->CurrentPattern(), 9);
}

}  // namespace
}  // namespace quillon::test
