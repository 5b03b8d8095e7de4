/*
 * Holds a pattern sequencer's song, pattern lengths and play position, and hands them to the audio
 * thread. GUI edits go through the setters into relaxed atomics, which SongEntry, CurrentPattern
 * and FillBar read on the audio side, while derived documents supply the events. Refresh brings
 * the twin's song position back. In song mode SetCurrentPattern writes the pattern number into the
 * song at songPosition_, so that position has to be right before it is called.
 */
#include "document/modules/CPattSeq.h"

#include <algorithm>

#include "engine/module/ModuleDescription.h"
#include "engine/module/ug_base.h"
#include "platform/archive/CArchive.h"
#include "platform/archive/LoadingFileVersion.h"

namespace quillon {

QUILLON_IMPLEMENT_SERIAL(CPattSeq, CUG, 1)

namespace {
constexpr std::int64_t kEmptyBarTicks = 6;
}

// Times 0, 6 and 6 are stored as the deltas 0, 6 and 0; a time before the last one would give a
// negative delta.
void PatternBarWriter::At(std::int64_t time, std::uint32_t message) {
  bar_.Append(static_cast<std::int32_t>(time - last_), message);
  last_ = time;
}

CPattSeq::CPattSeq(std::int32_t faceStyle) : faceStyle_(faceStyle) {
  for (auto& entry : song_) entry.store(-1, std::memory_order_relaxed);
  song_[0].store(1, std::memory_order_relaxed);
}

std::int32_t CPattSeq::ReadCount(platform::CArchive& ar, std::size_t bytesEach) {
  const auto count = ar.Read<std::int32_t>();
  // Tested before the cast below: -1 as an unsigned 64-bit count would be 2^64 - 1.
  if (count < 0)
    ar.Fail(platform::CArchiveException::genericException, "a sequencer stores a negative count");
  ar.CheckCount(static_cast<std::uint64_t>(count), bytesEach);
  return count;
}

void CPattSeq::Serialize(platform::CArchive& ar) {
  CUG::Serialize(ar);
  ar.Read<std::int32_t>();
  tempo_ = ar.Read<float>();
  songMode_.store(ar.Read<std::int32_t>() != 0, std::memory_order_relaxed);
  const std::int32_t entries = ReadCount(ar, sizeof(std::int32_t));
  // Entries past the song's end are still read, so that the current pattern after them is found at
  // its place; SetSong drops them. With fewer than kSongLength entries the rest keep what they
  // held.
  for (std::int32_t i = 0; i < entries; ++i) SetSong(i, ar.Read<std::int32_t>());
  currentPattern_.store(std::min(ar.Read<std::int32_t>(), kPatterns - 1),
                        std::memory_order_relaxed);
  if (LoadingFileVersion() >= kFirstVersionWithRect) panelRect_ = ReadRect(ar);
}

void CPattSeq::SetSong(std::int32_t position, std::int32_t pattern) {
  if (position >= 0 && position < kSongLength)
    song_[static_cast<std::size_t>(position)].store(pattern, std::memory_order_relaxed);
}

std::int32_t CPattSeq::SongEntry(std::int32_t position) const {
  if (position < 0 || position >= kSongLength) return -1;
  return song_[static_cast<std::size_t>(position)].load(std::memory_order_relaxed);
}

std::int32_t CPattSeq::PatternLength(std::int32_t pattern) const {
  return IsPattern(pattern)
             ? lengths_[static_cast<std::size_t>(pattern)].load(std::memory_order_relaxed)
             : 0;
}

void CPattSeq::SetStoredLength(std::int32_t pattern, std::int32_t steps) {
  if (IsPattern(pattern))
    lengths_[static_cast<std::size_t>(pattern)].store(std::clamp(steps, 0, kSteps),
                                                      std::memory_order_relaxed);
}

void CPattSeq::FillBar(std::int32_t pattern, MidiBar& bar) const {
  // A song entry or stored pattern number beyond the patterns plays as an empty bar.
  if (!IsPattern(pattern)) {
    bar.length = kEmptyBarTicks;
    return;
  }
  BuildPatternEvents(pattern, bar);
}

ug_base* CPattSeq::CreateDspObject() {
  ug_base* dsp = CUG::CreateDspObject();
  if (!dsp) return nullptr;
  if (SongMode() && songPosition_ != 0) {
    // The position moves before SetCurrentPattern, which writes into the song at songPosition_.
    // The other way round, the pattern of entry 0 would overwrite the entry shown before.
    songPosition_ = 0;
    SetCurrentPattern(SongEntry(0));
  }
  SendPattern(CurrentPattern());
  return dsp;
}

void CPattSeq::Describe(ModuleDescription& description) { description.link = link_; }

void CPattSeq::Refresh() {
  PatternPlayer* player = Player();
  if (!player) return;
  // An indicator of 250 gives a play position of 2.5.
  playPosition_ = static_cast<float>(player->BeatIndicator()) * 0.01f;
  const std::int32_t position = player->SongPosition();
  if (!SongMode() || position == songPosition_) return;
  songPosition_ = std::clamp(position, 0, kSongLength - 1);
  SetCurrentPattern(SongEntry(songPosition_));
}

void CPattSeq::SetCurrentPattern(std::int32_t n) {
  if (n == CurrentPattern()) return;
  // Only the upper end is cut: 40 becomes 31, while a negative number, such as a song's end mark,
  // stays as it is and counts as no pattern in IsPattern.
  n = std::min(n, kPatterns - 1);
  currentPattern_.store(n, std::memory_order_relaxed);
  if (SongMode()) {
    SetSong(songPosition_, n);
  } else {
    SendPattern(n);
  }
  OnPatternSelected();
}

void CPattSeq::CopyPattern(std::int32_t source, std::int32_t first, std::int32_t last) {
  if (!IsPattern(source)) return;
  for (std::int32_t p = std::max(first, 0); p <= std::min(last, kPatterns - 1); ++p)
    SetStoredLength(p, PatternLength(source));
}

void CPattSeq::SetPatternLength(std::int32_t steps) {
  const std::int32_t pattern = CurrentPattern();
  if (pattern < 0) return;
  SetStoredLength(pattern, steps);
  SendPattern(pattern);
}

void CPattSeq::ClearPattern(bool) {
  if (IsPattern(CurrentPattern())) SetPatternLength(16);
}

}  // namespace quillon
