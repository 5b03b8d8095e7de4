#pragma once
// The oversampler: the DSP object of a structure whose "Oversampling/Rate" is not 0. In the outer
// graph it is a module carrying copies of the structure's pins, so outer wires attach to it; for
// the structure it is an engine (OversamplerMaster) under which the structure's own DSP container
// and all its modules run at N times the outer sample rate, between an in boundary module that
// interpolates the structure's inputs and an out boundary module that decimates its outputs
// (ug_oversampler_io.h). It is not a registered module type: only the DSP build makes one.
//
// The factor is the rate's magnitude, at most kMaxFactor; a negative rate (no document choice
// gives one) runs at the same multiple as the positive one. The filter setting is doubled when
// N > 3 and it is above 10 (FIR taps).
//
// Time: an outer time t is the inner time N x t + offset, the offset being fixed whenever the
// oversampler wakes or resumes; inner events leave at (t - offset) / N, rounded down. Values,
// MIDI and stream states arriving on the outer inputs are moved to the in module at their inner
// time; GUI notifications and timed calls of the oversampler itself run in the run they fall in.
//
// The oversampler stops polyphony from spreading into it (polyStop): an oversampled structure
// inside a voice is shared by the voices, which are mixed into it.
//
// Threads: Setup, EnsurePatchManager and BuildSubPatch while the graph is built, Open and Close
// on the GUI thread while the engine is stopped; the rest on the audio thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/module/ug_base.h"
#include "engine/oversampler/OversamplerMaster.h"

namespace quillon {

class ug_container;
class ug_oversampler_in;
class ug_oversampler_out;

class ug_oversampler : public ug_base {
 public:
  static constexpr std::int32_t kMaxFactor = 32;
  static constexpr std::int32_t kMaxFilter = 256;

  ug_oversampler();
  ~ug_oversampler() override;

  // Takes the structure's DSP container (owned from now on by the inner engine), makes the
  // boundary modules and a copy of every pin of the structure. The oversampler must be adopted
  // already (its parent structure lends the module registry).
  void Setup(ug_container* structure, std::int32_t rate, std::int32_t filter);
  // Gives the structure a patch manager that hands everything to the one around the oversampler,
  // unless it has its own.
  void EnsurePatchManager();
  // After the structure's modules are built and wired inside it: each pin whose inner side is an
  // IO module's pin crosses through a boundary pin, in pin order (inputs on the in module,
  // outputs on the out module), which takes over the IO pin's wires (an output with nothing
  // inside gets a default); then the structure is wired and sorted (a loop throws FeedbackTrace).
  void BuildSubPatch();

  std::int32_t Open() override;
  void Close() override;
  void Process(std::int32_t offset, std::int32_t count) override;
  void Resume() override;
  void Wake() override;
  void AssignVoice(std::int32_t voiceId) override;
  void CountEventDemand(EventDemand& demand) const override;

  // The out module's ways out (audio thread): a value or MIDI event sent on by the outer pin at
  // its outer time, a stream start as streaming, any other state as a one-off.
  void ForwardEventOut(UPlug* outer, const TimedEvent& event);
  void TransmitStateOut(std::int64_t innerTime, UPlug* outer, std::int32_t state);

  std::int64_t InnerTime(std::int64_t outerTime) const { return factor_ * outerTime + offset_; }
  std::int64_t OuterTime(std::int64_t innerTime) const;
  std::int32_t Factor() const { return factor_; }
  std::int32_t Filter() const { return filter_; }
  ug_container* InnerStructure() const { return inner_; }
  OversamplerMaster& InnerMaster() { return master_; }
  ug_oversampler_in* InModule() const { return in_; }
  ug_oversampler_out* OutModule() const { return out_; }
  // The boundary pin that mirrors outer pin `index`, or null when the pin does not cross.
  UPlug* BoundaryPin(std::int32_t index) const;

 private:
  void TakeEvent(TimedEvent* event);
  void MarkOutputsStreaming(std::int64_t time);
  void RecomputeOffset() { offset_ = master_.SampleClock() - factor_ * Clock(); }

  OversamplerMaster master_{*this};
  ug_container* inner_ = nullptr;  // owned by master_
  ug_oversampler_in* in_ = nullptr;
  ug_oversampler_out* out_ = nullptr;
  std::vector<UPlug*> boundary_;  // per outer pin
  std::int32_t factor_ = 1;
  std::int32_t filter_ = 4;
  std::int64_t offset_ = 0;
};

}  // namespace quillon
