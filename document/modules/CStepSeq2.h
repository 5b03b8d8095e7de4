#pragma once
// The melodic step sequencer's document: per pattern and step a note (negative: a rest), a
// velocity, a modulation value, a value kept for the panel and a tie. A new document holds 32
// patterns of 16 steps {note 48, velocity 100, modulation 0, tie off} and shows pattern 1.
// Each step is 6 ticks: a modulation change sends controller 1 first; a note sounds for 5 ticks,
// or into the next step when tied (a tie into the same note plays no new note-on; into another
// note, the new note-on comes before the old note-off). A tie still open after the last step ends
// 7 ticks after that step's start, and the bar lasts until then. Data bytes are kept to 0..127.
//
// Records: CPattSeq's, then per pattern the step count and per step five int32: note,
// velocity, modulation, panel value, tie.
// Persistent as "CStepSeq2", schema 1. GUI thread, except BuildPatternEvents (audio thread).
//
// "CStepSeq" is the older melodic document, kept so that old projects load: it reads its record
// and plays nothing.

#include <array>
#include <atomic>
#include <cstdint>

#include "document/modules/CPattSeq.h"

namespace quillon {

struct MelodicStep {
  std::int32_t note = 48;
  std::int32_t velocity = 100;
  std::int32_t extra = 1;
  std::int32_t modulation = 0;
  bool tie = false;
};

class CStepSeq2 final : public CPattSeq {
  QUILLON_DECLARE_DYNAMIC(CStepSeq2)

 public:
  CStepSeq2();

  void Serialize(platform::CArchive& ar) override;
  void OnPatternSelected() override { selectedStep_ = 0; }
  void CopyPattern(std::int32_t source, std::int32_t first, std::int32_t last) override;
  void BuildPatternEvents(std::int32_t pattern, MidiBar& bar) const override;
  void SetPatternLength(std::int32_t steps) override;
  void ClearPattern(bool repaint) override;

  MelodicStep Step(std::int32_t pattern, std::int32_t step) const;
  void SetStep(std::int32_t pattern, std::int32_t step, const MelodicStep& value);
  std::int32_t SelectedStep() const { return selectedStep_; }

 private:
  // Each field its own atomic: the audio thread reads while the panel edits.
  struct SharedStep {
    std::atomic<std::int32_t> note{48};
    std::atomic<std::int32_t> velocity{100};
    std::atomic<std::int32_t> extra{1};
    std::atomic<std::int32_t> modulation{0};
    std::atomic<bool> tie{false};
  };

  std::array<std::array<SharedStep, kSteps>, kPatterns> steps_;
  std::int32_t selectedStep_ = 0;
};

class CStepSeq final : public CUG {
  QUILLON_DECLARE_DYNAMIC(CStepSeq)

 public:
  static constexpr std::int32_t kPatterns = 32;
  static constexpr std::int32_t kSteps = 32;
  static constexpr std::int32_t kSongLength = 100;

  CStepSeq();
  // CUG's record, the panel rectangle, int32 pattern count and the tempo, per pattern its step
  // count and four int32 per step, song mode, int32 m and m song entries.
  void Serialize(platform::CArchive& ar) override;

  bool SongMode() const { return songMode_; }
  float Tempo() const { return tempo_; }
  std::int32_t PatternLength(std::int32_t pattern) const;
  std::int32_t SongEntry(std::int32_t position) const;
  // Note, velocity, modulation, panel value.
  const std::array<std::int32_t, 4>& Step(std::int32_t pattern, std::int32_t step) const;

 private:
  bool songMode_ = false;
  float tempo_ = 120.0f;
  std::array<std::array<std::array<std::int32_t, 4>, kSteps>, kPatterns> steps_{};
  std::array<std::int32_t, kSongLength> song_{};
  std::array<std::int32_t, kPatterns> lengths_{};
  platform::RECT panelRect_{10, 10, 100, 100};
};

}  // namespace quillon
