/*
 * Keeps a bit set per pattern and step, and turns one pattern into a bar of MIDI events. Loading,
 * copying and clearing store through SetStep, and BuildPatternEvents reads through Step; each step
 * is an atomic word, so reading it takes no lock. SetStep tells the player nothing: SendPattern
 * has to follow for a reload to be requested.
 */
#include "document/modules/CDrumSeq.h"

#include <algorithm>

#include "engine/midi/MidiStatus.h"
#include "platform/archive/CArchive.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CDrumSeq, CPattSeq, 1)

namespace {

constexpr std::int32_t kFaceStyle = 1;
constexpr std::int32_t kDefaultLength = 16;
// Kick on 0 and 8, kick and snare on 4 and 12, open hi-hat on 2, 6, 10 and 14.
constexpr std::array<std::uint32_t, kDefaultLength> kDefaultBeat = {
    0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0, 0x2, 0, 0x1000, 0, 0x6, 0, 0x1000, 0};
constexpr std::uint8_t kAccentVelocity = 110;
constexpr std::uint8_t kVelocity = 90;

bool IsStep(std::int32_t step) { return step >= 0 && step < CPattSeq::kSteps; }

}  // namespace

CDrumSeq::CDrumSeq() : CPattSeq(kFaceStyle) {
  for (std::int32_t p = 0; p < kPatterns; ++p) {
    SetStoredLength(p, kDefaultLength);
    for (std::int32_t s = 0; s < kDefaultLength; ++s)
      SetStep(p, s, kDefaultBeat[static_cast<std::size_t>(s)]);
  }
  InitCurrentPattern(1);
}

std::uint32_t CDrumSeq::Step(std::int32_t pattern, std::int32_t step) const {
  if (!IsPattern(pattern) || !IsStep(step)) return 0;
  return steps_[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(step)].load(
      std::memory_order_relaxed);
}

// A position out of range is dropped. Relaxed order keeps each word whole but sets no order
// between words, so a reader may see part of a longer edit.
void CDrumSeq::SetStep(std::int32_t pattern, std::int32_t step, std::uint32_t rows) {
  if (IsPattern(pattern) && IsStep(step))
    steps_[static_cast<std::size_t>(pattern)][static_cast<std::size_t>(step)].store(
        rows, std::memory_order_relaxed);
}

void CDrumSeq::Serialize(platform::CArchive& ar) {
  CPattSeq::Serialize(ar);
  for (std::int32_t p = 0; p < kPatterns; ++p) {
    const std::int32_t steps = ReadCount(ar, sizeof(std::uint32_t));
    SetStoredLength(p, steps);
    // The word is read even when SetStep drops it, so the next pattern's count is found in its
    // place.
    for (std::int32_t s = 0; s < steps; ++s) SetStep(p, s, ar.Read<std::uint32_t>());
  }
}

void CDrumSeq::CopyPattern(std::int32_t source, std::int32_t first, std::int32_t last) {
  CPattSeq::CopyPattern(source, first, last);
  if (!IsPattern(source)) return;
  // The range is clamped: with 32 patterns, -3 to 40 becomes 0 to 31. All steps are copied,
  // including those past the pattern's length.
  for (std::int32_t p = std::max(first, 0); p <= std::min(last, kPatterns - 1); ++p)
    for (std::int32_t s = 0; s < kSteps; ++s) SetStep(p, s, Step(source, s));
}

// The pattern number is not used, and without a player nothing happens.
void CDrumSeq::SendPattern(std::int32_t) {
  if (PatternPlayer* player = Player()) {
    player->RequestReload();
    player->SetTempo(Tempo());
  }
}

// A pattern selection also comes through here, which is how it reaches the player.
void CDrumSeq::SetRow(std::int32_t row) {
  selectedRow_ = row;
  SetModified();
  SendPattern(CurrentPattern());
}

void CDrumSeq::ClearPattern(bool repaint) {
  const std::int32_t pattern = CurrentPattern();
  if (!IsPattern(pattern)) return;
  CPattSeq::ClearPattern(repaint);
  // Steps past the current length are cleared too, so lengthening the pattern later does not bring
  // old ones back. The reload is requested after this.
  for (std::int32_t s = 0; s < kSteps; ++s) SetStep(pattern, s, 0);
  SendPattern(pattern);
}

void CDrumSeq::BuildPatternEvents(std::int32_t pattern, MidiBar& bar) const {
  const std::int32_t length = PatternLength(pattern);
  PatternBarWriter out(bar);
  for (std::int32_t s = 0; s < length; ++s) {
    const std::uint32_t rows = Step(pattern, s);
    const std::int64_t time = std::int64_t{kTicksPerStep} * s;
    // Row 0 only raises the velocity, so the note loops start at 1. For example, rows 0x1000 at
    // step 2 gives note 46 at velocity 90, on at tick 12 and off at tick 13.
    const std::uint8_t velocity = rows & (1u << kAccentRow) ? kAccentVelocity : kVelocity;
    for (std::int32_t r = 1; r < kRows; ++r)
      if (rows & (1u << r))
        out.At(time, PackMidi(midi::kNoteOn,
                              static_cast<std::uint32_t>(kRowNotes[static_cast<std::size_t>(r)]),
                              velocity));
    // A second loop keeps the events in time order: all note-ons of the step come before its
    // note-offs.
    for (std::int32_t r = 1; r < kRows; ++r)
      if (rows & (1u << r))
        out.At(
            time + 1,
            PackMidi(midi::kNoteOff,
                     static_cast<std::uint32_t>(kRowNotes[static_cast<std::size_t>(r)]), velocity));
  }
  // A length of 0 still gives a bar of one step, 6 ticks; 16 steps give 96.
  bar.length = std::int64_t{kTicksPerStep} * std::max(length, 1);
}

}  // namespace quillon
