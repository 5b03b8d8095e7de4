#pragma once
// "8 Stage Env": eight segments, each ramping to its "Level" input at its "Rate" input, on the
// segment engine of the ADSR. "Sus Seg" chooses the segment held while the gate is high (None,
// 10, never holds), "End Seg" the last segment, which always falls to 0; the two take effect at
// the next segment step. Levels of segments after the end segment are not used.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include "modules/signal/ug_envelope_base.h"

namespace quillon {

class ug_8_stage : public ug_envelope {
 public:
  enum Pin : std::int32_t { kGate, kRate0, kLevel0, kOverall = 17, kOut, kSusSeg, kEndSeg };
  static constexpr std::int32_t kSegments = 8;
  static constexpr std::int16_t kNoSustain = 10;

  ug_8_stage();
  ug_base* Create() override { return new ug_8_stage; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
};

}  // namespace quillon
