#pragma once
// "Monostable": a non-retriggerable one-shot. A rising edge of "Signal in" (logic levels) starts
// a 5 V pulse on "Signal Out" at the crossing sample, lasting "Pulse Length" x 1 s per 10 V in
// samples (at least one, at most 2^31 - 1); edges during the pulse are ignored. Each change of
// the output is announced one-off at its sample. A pulse of a block length or more ends through
// a timed call, so it ends on time even if the module would otherwise sleep.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "engine/module/ModuleClass.h"
#include "engine/module/UPlug.h"

namespace quillon {

class ug_monostable : public ug_base {
 public:
  ug_monostable();

  ug_base* Create() override { return new ug_monostable; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Process function.
  void ProcessSignal(std::int32_t offset, std::int32_t count);

 private:
  // Writes the output value while the input stays on its level's side, for at most `n` samples;
  // the number written (the first sample that crosses is not).
  std::int32_t WaitForEdge(const float* in, float* out, std::int32_t n) const;
  // The Schmitt update from the input's sample at the clock; a rise without a pulse starts one.
  void OnInputEdge();
  void StartPulse();
  void EndPulseAt(std::int64_t time);
  // Timed calls.
  void EndPulse();
  void AnnounceOutput();

  float* in_ = nullptr;
  float* out_ = nullptr;
  std::int64_t pulseEnd_ = UPlug::kNever;
  bool level_ = false;
  float value_ = 0.0f;
  std::int32_t inputState_ = kStateStatic;
};

}  // namespace quillon
