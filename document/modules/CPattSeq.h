#pragma once
// The documents of the pattern sequencers: 32 patterns of up to 32 steps, a song of 100 pattern
// numbers (a negative entry ends it), a tempo and the pattern being shown. The DSP twin
// (PatternPlayer) plays from the document through PatternSource on the audio thread while the
// GUI thread edits: every value it reads is an atomic, and FillBar neither allocates nor locks.
// The two meet through the PatternLink they share.
// CDrumSeq and CStepSeq2 say what a pattern sounds like (BuildPatternEvents).
//
// Records: CUG's, an ignored int32, the tempo (float), song mode (int32), int32 n and n song
// entries, the current pattern, and from file version 111000 the panel rectangle. Counts beyond
// what the document holds (100 song entries, 32 patterns, 32 steps) are read and the surplus
// dropped; a negative count is damage.
//
// Persistent as "CPattSeq", schema 1. GUI thread, except the PatternSource operations.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "document/modules/CUG.h"
#include "engine/sequencer/MidiBar.h"
#include "engine/sequencer/PatternSequencing.h"

namespace quillon {

// Appends events at absolute tick times (never decreasing) as the deltas a bar holds.
class PatternBarWriter {
 public:
  explicit PatternBarWriter(MidiBar& bar) : bar_(bar) {}
  void At(std::int64_t time, std::uint32_t message);

 private:
  MidiBar& bar_;
  std::int64_t last_ = 0;
};

class CPattSeq : public CUG, public PatternSource {
  QUILLON_DECLARE_DYNAMIC(CPattSeq)

 public:
  static constexpr std::int32_t kPatterns = 32;
  static constexpr std::int32_t kSteps = 32;
  static constexpr std::int32_t kTicksPerStep = 6;
  static constexpr std::int32_t kFirstVersionWithRect = 111000;

  explicit CPattSeq(std::int32_t faceStyle = 0);

  void Serialize(platform::CArchive& ar) override;
  // In song mode the song starts again at its first entry.
  ug_base* CreateDspObject() override;
  // The twin gets the link to this document (PatternLink).
  void Describe(ModuleDescription& description) override;
  // On "refr": the play position, and in song mode the entry the twin plays.
  void Refresh() override;

  // PatternSource (audio thread).
  bool SongMode() const override { return songMode_.load(std::memory_order_relaxed); }
  std::int32_t SongEntry(std::int32_t position) const override;
  std::int32_t CurrentPattern() const override {
    return currentPattern_.load(std::memory_order_relaxed);
  }
  void FillBar(std::int32_t pattern, MidiBar& bar) const override;

  // Shows pattern n (at most 31); in song mode it goes into the song at the song position,
  // otherwise it is sent to the twin.
  void SetCurrentPattern(std::int32_t n);
  virtual void OnPatternSelected() {}
  // Patterns first to last take the source's length (and steps, in the derived documents).
  virtual void CopyPattern(std::int32_t source, std::int32_t first, std::int32_t last);
  virtual void SendPattern(std::int32_t pattern) {}
  // Appends the events of an existing pattern (0 to 31) to the empty bar and sets its length.
  virtual void BuildPatternEvents(std::int32_t pattern, MidiBar& bar) const {}
  virtual void SetPatternLength(std::int32_t steps);
  virtual void ClearPattern(bool repaint);

  void SetSongMode(bool on) { songMode_.store(on, std::memory_order_relaxed); }
  void SetSong(std::int32_t position, std::int32_t pattern);
  float Tempo() const { return tempo_; }
  void SetTempo(float tempo) { tempo_ = tempo; }
  std::int32_t PatternLength(std::int32_t pattern) const;
  std::int32_t SongPositionShown() const { return songPosition_; }
  float PlayPosition() const { return playPosition_; }
  std::int32_t FaceStyle() const { return faceStyle_; }

  static bool IsPattern(std::int32_t pattern) { return pattern >= 0 && pattern < kPatterns; }

 protected:
  // The twin playing this document; null without one.
  PatternPlayer* Player() const { return link_->Player(); }
  // Reads an int32 count of elements of `bytesEach` bytes; negative or longer than the archive
  // is damage.
  static std::int32_t ReadCount(platform::CArchive& ar, std::size_t bytesEach);
  // Sets a pattern's length from a stored count (cut at kSteps).
  void SetStoredLength(std::int32_t pattern, std::int32_t steps);
  // The pattern shown after construction, without telling anyone.
  void InitCurrentPattern(std::int32_t n) { currentPattern_.store(n, std::memory_order_relaxed); }

 private:
  std::int32_t songPosition_ = 0;
  std::atomic<bool> songMode_{false};
  float tempo_ = 120.0f;
  std::array<std::atomic<std::int32_t>, kSongLength> song_{};
  std::array<std::atomic<std::int32_t>, kPatterns> lengths_{};
  std::atomic<std::int32_t> currentPattern_{0};
  std::int32_t faceStyle_;
  float playPosition_ = 0.0f;
  platform::RECT panelRect_{};
  std::shared_ptr<PatternLink> link_ = std::make_shared<PatternLink>(*this);
};

}  // namespace quillon
