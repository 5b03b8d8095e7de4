#pragma once
// "ADSR": attack to 10 V at the "Attack" rate, decay to "Sustain" at the "Decay" rate and hold
// while the gate is high, release to 0 at the "Release" rate from whatever level it had.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include "modules/signal/ug_envelope_base.h"

namespace quillon {

class ug_adsr : public ug_envelope {
 public:
  enum Pin : std::int32_t { kGate, kAttack, kDecay, kSustain, kRelease, kOverall, kOut };

  ug_adsr();
  ug_base* Create() override { return new ug_adsr; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
};

}  // namespace quillon
