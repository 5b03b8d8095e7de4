#pragma once
// The oversampler: the DSP object of a structure whose "Oversampling/Rate" is not 0. In the outer
// graph it is a module carrying copies of the structure's pins, so outer wires attach to it; for
// the structure it is an engine (OversamplerMaster) under which the structure's own DSP container
// and all its modules run at N times the outer sample rate, between an in boundary module that
// interpolates the structure's inputs and an out boundary module that decimates its outputs
// (ug_oversampler_io.h). It is not a registered module type: only the DSP build makes one.
//
// The factor N is the rate's magnitude, at most kMaxFactor. A negative rate (no document choice
// gives one) runs the structure at 1/N of the outer rate: the in module then decimates and the out
// module interpolates, both called by the oversampler around the inner run. The filter setting is
// doubled when N > 3 and it is above 10 (FIR taps).
//
// Time: going up, an outer time t is the inner time N x t + offset; going down, the inner sample
// made at or after t, ceil((t + offset) / N). The offset is fixed whenever the oversampler wakes
// or resumes. Inner events leave at the outer sample they belong to. Values, MIDI and stream
// states arriving on the outer inputs are moved to the in module at their inner time; GUI
// notifications and timed calls of the oversampler itself run in the run they fall in.
//
// Polyphony reaches the oversampler like any module whose inputs are not linear (what the
// structure does with them is unknown): inside a voice it is per voice, and each further voice
// gets a clone with a clone of the whole inner structure and an inner engine of its own.
//
// Threads: Setup, EnsurePatchManager and BuildSubPatch while the graph is built, Open and Close
// on the GUI thread while the engine is stopped; the rest on the audio thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/module/ug_base.h"
#include "engine/oversampler/OversamplerMaster.h"

namespace quillon {

class IModuleTypes;
class ug_container;
class ug_oversampler_in;
class ug_oversampler_out;

class ug_oversampler : public ug_base {
 public:
  static constexpr std::int32_t kMaxFactor = 32;
  static constexpr std::int32_t kMaxFilter = 256;

  ug_oversampler();
  ~ug_oversampler() override;

  ug_base* Create() override { return new ug_oversampler; }
  // A voice's copy: the same pins, factor, direction and filter, around a clone of the structure.
  std::unique_ptr<ug_base> Clone(CloneMap& map) override;
  // The structure may do anything with its inputs: a polyphonic one makes the oversampler per
  // voice.
  bool HasPolyphonicInput() override;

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

  std::int64_t InnerTime(std::int64_t outerTime) const;
  std::int64_t OuterTime(std::int64_t innerTime) const;
  std::int32_t Factor() const { return factor_; }
  // False for a negative rate: the structure runs at 1/N of the outer rate.
  bool Up() const { return up_; }
  std::int32_t Filter() const { return filter_; }
  ug_container* InnerStructure() const { return inner_; }
  OversamplerMaster& InnerMaster() { return master_; }
  ug_oversampler_in* InModule() const { return in_; }
  ug_oversampler_out* OutModule() const { return out_; }
  // The boundary pin that mirrors outer pin `index`, or null when the pin does not cross.
  UPlug* BoundaryPin(std::int32_t index) const;

 private:
  // The structure's inside becomes this oversampler's: its engine, registry and parameter owner.
  void AdoptStructure(ug_container* structure, IModuleTypes* registry);
  // A clone's boundary modules and pin map, found in its cloned structure like the prototype's.
  void SetupClone(const ug_oversampler& prototype, ug_container* structure);
  void TakeEvent(TimedEvent* event);
  void MarkOutputsStreaming(std::int64_t time);
  void RecomputeOffset();

  OversamplerMaster master_{*this};
  ug_container* inner_ = nullptr;  // owned by master_
  ug_oversampler_in* in_ = nullptr;
  ug_oversampler_out* out_ = nullptr;
  std::vector<UPlug*> boundary_;  // per outer pin
  std::int32_t factor_ = 1;
  bool up_ = true;
  std::int32_t filter_ = 4;
  std::int64_t offset_ = 0;
};

}  // namespace quillon
