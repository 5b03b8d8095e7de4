/*
 * Turns a grid of melodic steps into one bar of MIDI events and loads such grids from an archive.
 * The base class keeps pattern lengths and the current pattern, while the steps live here as
 * atomics that editing and loading write through SetStep and BuildPatternEvents reads through
 * Step. BuildPatternEvents walks a pattern once, carrying the sounding tied note and the last
 * modulation value from step to step. CStepSeq reads an older record into plain arrays that
 * bounds-checked getters expose; it builds no events.
 */
#include "document/modules/CStepSeq2.h"

#include <algorithm>

#include "engine/midi/MidiStatus.h"
#include "platform/archive/CArchive.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CStepSeq2, CPattSeq, 1)
QUILLON_IMPLEMENT_SERIAL(CStepSeq, CUG, 1)

namespace {
namespace step_seq2 {

constexpr std::int32_t kFaceStyle = 0;
constexpr std::int32_t kDefaultLength = 16;
constexpr std::int64_t kNoteTicks = 5;
constexpr std::int64_t kLastTieTicks = 7;
constexpr std::uint32_t kModulationController = 1;

bool IsStep(std::int32_t step) { return step >= 0 && step < CPattSeq::kSteps; }
// Limits a value to what a MIDI data byte can carry: 200 becomes 127 and -5 becomes 0. Rests must
// be filtered out before this, since a negative note would otherwise become note 0.
std::uint32_t DataByte(std::int32_t value) {
  return static_cast<std::uint32_t>(std::clamp(value, 0, 127));
}
std::uint32_t NoteOn(const MelodicStep& s) {
  return PackMidi(midi::kNoteOn, DataByte(s.note), DataByte(s.velocity));
}
std::uint32_t NoteOff(const MelodicStep& s) {
  return PackMidi(midi::kNoteOff, DataByte(s.note), DataByte(s.velocity));
}

}  // namespace step_seq2
}  // namespace

// Only the lengths and the current pattern are set here; the steps get their starting values from
// the SharedStep initialisers, which match the MelodicStep defaults.
CStepSeq2::CStepSeq2() : CPattSeq(step_seq2::kFaceStyle) {
  for (std::int32_t p = 0; p < kPatterns; ++p) SetStoredLength(p, step_seq2::kDefaultLength);
  InitCurrentPattern(1);
}

// A bad index yields a default MelodicStep, which is note 48 and not a rest. The five relaxed
// loads are independent, so a read during an edit can combine old and new fields, although no
// single field is torn.
MelodicStep CStepSeq2::Step(std::int32_t pattern, std::int32_t step) const {
  if (!IsPattern(pattern) || !step_seq2::IsStep(step)) return {};
  const SharedStep& s = steps_[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(step)];
  constexpr auto relaxed = std::memory_order_relaxed;
  return {s.note.load(relaxed), s.velocity.load(relaxed), s.extra.load(relaxed),
          s.modulation.load(relaxed), s.tie.load(relaxed)};
}

void CStepSeq2::SetStep(std::int32_t pattern, std::int32_t step, const MelodicStep& value) {
  if (!IsPattern(pattern) || !step_seq2::IsStep(step)) return;
  SharedStep& s = steps_[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(step)];
  constexpr auto relaxed = std::memory_order_relaxed;
  s.note.store(value.note, relaxed);
  s.velocity.store(value.velocity, relaxed);
  s.extra.store(value.extra, relaxed);
  s.modulation.store(value.modulation, relaxed);
  s.tie.store(value.tie, relaxed);
}

// Reads every stored step, even those past kSteps, which SetStep then drops; skipping the read
// would put the archive out of position for the next pattern.
void CStepSeq2::Serialize(platform::CArchive& ar) {
  CPattSeq::Serialize(ar);
  for (std::int32_t p = 0; p < kPatterns; ++p) {
    const std::int32_t steps = ReadCount(ar, 5 * sizeof(std::int32_t));
    SetStoredLength(p, steps);
    for (std::int32_t s = 0; s < steps; ++s) {
      MelodicStep step;
      // The record puts modulation before extra, the reverse of the field order in MelodicStep, so
      // the two cannot be read as a block.
      ar >> step.note >> step.velocity >> step.modulation >> step.extra;
      step.tie = ar.Read<std::int32_t>() != 0;
      SetStep(p, s, step);
    }
  }
}

// The target range is cut to existing patterns, so first -3 and last 2 writes patterns 0 to 2. A
// bad source still reaches the base class but copies no steps.
void CStepSeq2::CopyPattern(std::int32_t source, std::int32_t first, std::int32_t last) {
  CPattSeq::CopyPattern(source, first, last);
  if (!IsPattern(source)) return;
  for (std::int32_t p = std::max(first, 0); p <= std::min(last, kPatterns - 1); ++p)
    for (std::int32_t s = 0; s < kSteps; ++s) SetStep(p, s, Step(source, s));
}

void CStepSeq2::SetPatternLength(std::int32_t steps) {
  // Keeps the selection inside the new length: step 12 becomes 7 when the length drops to 8, and a
  // length of 0 gives step 0. It runs first so that the base class call already finds a valid
  // selection.
  selectedStep_ = std::max(std::min(selectedStep_, steps - 1), 0);
  CPattSeq::SetPatternLength(steps);
}

void CStepSeq2::ClearPattern(bool repaint) {
  const std::int32_t pattern = CurrentPattern();
  if (!IsPattern(pattern)) return;
  CPattSeq::ClearPattern(repaint);
  // Cleared steps take the MelodicStep defaults, so they hold note 48 without a tie rather than
  // rests. The pattern is sent after this loop so that it carries the cleared steps.
  for (std::int32_t s = 0; s < kSteps; ++s) SetStep(pattern, s, MelodicStep{});
  SendPattern(pattern);
}

// Example with 6 ticks per step: note 60 tied, then note 60 untied, gives a note-on at 0 and a
// note-off at 6 + 5 = 11. If the second note were 62, tick 6 would get the note-on for 62 and then
// the note-off for 60, and 62 would end at 11.
void CStepSeq2::BuildPatternEvents(std::int32_t pattern, MidiBar& bar) const {
  const std::int32_t length = PatternLength(pattern);
  PatternBarWriter out(bar);
  MelodicStep held;  // the step whose note still sounds, while `holding`
  bool holding = false;
  std::int32_t modulation = 0;
  std::int64_t time = 0;
  for (std::int32_t s = 0; s < length; ++s) {
    const MelodicStep step = Step(pattern, s);
    time = std::int64_t{kTicksPerStep} * s;
    // Step 0 sends its value even when it is 0, so each bar starts from a known controller state;
    // later steps send only changes. This precedes the rest check, so a rest can still move the
    // controller.
    if (s == 0 || step.modulation != modulation)
      out.At(time, PackMidi(midi::kControlChange, step_seq2::kModulationController,
                            step_seq2::DataByte(step.modulation)));
    modulation = step.modulation;
    if (step.note < 0) {
      if (holding) out.At(time, step_seq2::NoteOff(held));
      holding = false;
      continue;
    }
    if (!holding || held.note != step.note) {
      out.At(time, step_seq2::NoteOn(step));
      if (holding) out.At(time, step_seq2::NoteOff(held));
      holding = false;
    }
    // Replacing held on each tied step makes the eventual note-off carry the velocity of the
    // latest tied step, not of the one that started the note.
    if (step.tie) {
      held = step;
      holding = true;
      continue;
    }
    // A tied note that this step carries on ends with it, so that a later step of the same note
    // starts again.
    out.At(time + step_seq2::kNoteTicks, step_seq2::NoteOff(step));
    holding = false;
  }
  // Sixteen steps give 96 ticks. With a tie still open, time is the start of the last step, 90, so
  // both the note-off and the bar's end move to 97.
  bar.length = std::int64_t{kTicksPerStep} * length;
  if (holding) {
    out.At(time + step_seq2::kLastTieTicks, step_seq2::NoteOff(held));
    bar.length = time + step_seq2::kLastTieTicks;
  }
}

// Song positions start at -1, the same value SongEntry returns for a position out of range.
// Patterns other than the first start with length 0.
CStepSeq::CStepSeq() {
  song_.fill(-1);
  lengths_[0] = 8;
}

// Consumes the whole record but stores only what fits. A pattern of 40 steps has all 40 read, the
// first 32 kept and its length stored as 32; patterns and song entries beyond the arrays are read
// and dropped. Each count is checked before its loop runs.
void CStepSeq::Serialize(platform::CArchive& ar) {
  CUG::Serialize(ar);
  panelRect_ = ReadRect(ar);
  const auto patterns = ar.Read<std::int32_t>();
  if (patterns < 0)
    ar.Fail(platform::CArchiveException::genericException,
            "a step sequencer stores a negative count");
  ar.CheckCount(static_cast<std::uint64_t>(patterns), sizeof(std::int32_t));
  tempo_ = ar.Read<float>();
  for (std::int32_t p = 0; p < patterns; ++p) {
    const auto steps = ar.Read<std::int32_t>();
    if (steps < 0)
      ar.Fail(platform::CArchiveException::genericException,
              "a step sequencer stores a negative count");
    ar.CheckCount(static_cast<std::uint64_t>(steps), 4 * sizeof(std::int32_t));
    if (p < kPatterns) lengths_[static_cast<std::size_t>(p)] = std::min(steps, kSteps);
    for (std::int32_t s = 0; s < steps; ++s) {
      std::array<std::int32_t, 4> fields{};
      for (std::int32_t& f : fields) ar >> f;
      if (p < kPatterns && s < kSteps)
        steps_[static_cast<std::size_t>(p)][static_cast<std::size_t>(s)] = fields;
    }
  }
  songMode_ = ar.Read<std::int32_t>() != 0;
  const auto entries = ar.Read<std::int32_t>();
  if (entries < 0)
    ar.Fail(platform::CArchiveException::genericException,
            "a step sequencer stores a negative count");
  ar.CheckCount(static_cast<std::uint64_t>(entries), sizeof(std::int32_t));
  for (std::int32_t i = 0; i < entries; ++i) {
    const auto entry = ar.Read<std::int32_t>();
    // A record with fewer entries than kSongLength leaves the remaining positions at the
    // constructor's -1.
    if (i < kSongLength) song_[static_cast<std::size_t>(i)] = entry;
  }
}

std::int32_t CStepSeq::PatternLength(std::int32_t pattern) const {
  return pattern >= 0 && pattern < kPatterns ? lengths_[static_cast<std::size_t>(pattern)] : 0;
}

std::int32_t CStepSeq::SongEntry(std::int32_t position) const {
  return position >= 0 && position < kSongLength ? song_[static_cast<std::size_t>(position)] : -1;
}

const std::array<std::int32_t, 4>& CStepSeq::Step(std::int32_t pattern, std::int32_t step) const {
  // Static because the method returns a reference, which must stay valid after the call for a bad
  // index too.
  static const std::array<std::int32_t, 4> kNone{};
  if (pattern < 0 || pattern >= kPatterns || step < 0 || step >= kSteps) return kNone;
  return steps_[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(step)];
}

}  // namespace quillon
