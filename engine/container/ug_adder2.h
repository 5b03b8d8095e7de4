#pragma once
// The summing adder ("Float Adder2") that a structure puts in front of an audio input driven by
// several wires, and the voice combiner ("Voice Combiner") that sums the voices of a polyphonic
// signal. Static inputs are folded into one constant whenever an input's stream state changes; per
// sample only the streaming inputs are touched, four samples at a time on aligned data.
//
// Threads: construction, AddInput and Open on the GUI thread while the graph is built; state
// changes and processing on the audio thread, without allocation.

#include <cstdint>
#include <vector>

#include "engine/module/ug_base.h"

namespace quillon {

class ug_adder2 : public ug_base {
 public:
  ug_adder2();

  ug_base* Create() override { return new ug_adder2; }
  // Pin 0 "Out", pin 1 "In" (summing input); wiring adds further copies of pin 1.
  void ListInterface(PinList& pins) override;
  // Sizes the list of streaming inputs for the final pin count.
  std::int32_t Open() override;
  // Updates the constant, the streaming inputs and the process function for the input that
  // changed (every input the first time after Open, or when the pin is not one of its inputs):
  // a voice that starts or ends costs the same however many voices the adder sums.
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;

  // Wires `source` to the first input while it has no wire, else to a new copy of it.
  void AddInput(UPlug* source);
  // The number of input pins (every pin but "Out").
  std::int32_t InputCount() const { return static_cast<std::int32_t>(Plugs().size()) - 1; }
  float Constant() const { return constant_; }

  // Process functions.
  void FillConstant(std::int32_t offset, std::int32_t count);
  void SumInputs(std::int32_t offset, std::int32_t count);
  void SumInputsPlusConstant(std::int32_t offset, std::int32_t count);

 private:
  void AddStreamingInputs(float* out, std::int32_t offset, std::int32_t count) const;
  // Reads every input afresh.
  void Rescan();
  // Takes input `k` (pin k + 1) out of the sums, then back in with its present state and value.
  void Update(std::size_t k);
  void Withdraw(std::size_t k);
  void Admit(std::size_t k);
  void ChooseProcess(std::int64_t time);

  float constant_ = 0.0f;
  std::vector<const float*> inputSamples_;  // the streaming inputs' samples, sized at Open
  float* outputSamples_ = nullptr;
  std::int32_t lastStreaming_ = -1;
  // Per input: its place in inputSamples_ (-1 when it does not stream) and its value when it
  // does not; per place in inputSamples_, the input there. Sized at Open.
  std::vector<std::int32_t> slot_;
  std::vector<float> staticValue_;
  std::vector<std::size_t> inputAt_;
  std::int32_t nonZeroStatic_ = 0;  // static inputs whose value is not 0 (a NaN counts)
  bool scanned_ = false;            // the per-input records hold since the last Rescan
};

// An adder offered as a module: polyphony stops here, what follows is not per voice.
class ug_voice_combiner : public ug_adder2 {
 public:
  ug_voice_combiner();
  ug_base* Create() override { return new ug_voice_combiner; }
};

}  // namespace quillon
