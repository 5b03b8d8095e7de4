#pragma once
// The drum sequencer's document: per pattern and step a bit set of the 17 drum rows (row 0 marks
// an accented step, rows 1 to 16 play their notes). A new document holds the same basic beat in
// all 32 patterns (16 steps each) and shows pattern 1. Each step is 6 ticks: every set row's
// note-on (velocity 110 when accented, else 90), then their note-offs one tick later. Bits above
// the 17 rows (only a damaged file sets them) play nothing. A change of pattern or length makes
// the twin fill its next bar again and takes the document's tempo.
//
// Records: CPattSeq's, then per pattern the step count and the steps (uint32).
// Persistent as "CDrumSeq", schema 1. GUI thread, except BuildPatternEvents (audio thread).

#include <array>
#include <atomic>
#include <cstdint>

#include "document/modules/CPattSeq.h"

namespace quillon {

class CDrumSeq final : public CPattSeq {
  QUILLON_DECLARE_DYNAMIC(CDrumSeq)

 public:
  static constexpr std::int32_t kRows = 17;
  static constexpr std::int32_t kAccentRow = 0;
  static constexpr std::array<std::int16_t, kRows> kRowNotes = {0,  35, 38, 45, 47, 50, 37, 39, 56,
                                                                49, 51, 42, 46, 62, 64, 54, 75};

  CDrumSeq();

  void Serialize(platform::CArchive& ar) override;
  void OnPatternSelected() override { SetRow(selectedRow_); }
  void CopyPattern(std::int32_t source, std::int32_t first, std::int32_t last) override;
  // The twin fills its next bar again and takes the tempo.
  void SendPattern(std::int32_t pattern) override;
  void BuildPatternEvents(std::int32_t pattern, MidiBar& bar) const override;
  void ClearPattern(bool repaint) override;
  void SetRow(std::int32_t row);

  std::uint32_t Step(std::int32_t pattern, std::int32_t step) const;
  void SetStep(std::int32_t pattern, std::int32_t step, std::uint32_t rows);
  std::int32_t SelectedRow() const { return selectedRow_; }

 private:
  std::int32_t selectedRow_ = 1;
  std::array<std::array<std::atomic<std::uint32_t>, kSteps>, kPatterns> steps_{};
};

}  // namespace quillon
