#pragma once
// The segment envelope shared by the envelope generators: a chain of linear segments, each
// ramping the level towards a target at a rate, a sustain segment that holds while the gate is
// high and an end segment that falls to 0. Sample-accurate at gate edges (a streaming gate is
// split at its sign changes) and at segment ends; the output is level x "Overall Level". A hold
// writes its constant for one block and sleeps unless the gate streams.
//
// A segment function renders (offset, count) and advances the module clock by the samples it
// finished; it finishes fewer when its segment ends inside the call, and the process function
// then calls the next segment's function for the rest.
//
// Threads: construction and Open on the GUI thread while the graph is built; the rest on the
// audio thread.

#include <cstdint>

#include "modules/control/ug_control.h"

namespace quillon {

class ug_envelope_base : public ug_control {
 public:
  using SegmentFunction = void (ug_envelope_base::*)(std::int32_t offset, std::int32_t count);

  ug_envelope_base();
  void Resume() override;
  std::int32_t Open() override;

  // Prepares the current segment: its target, the process and segment functions.
  virtual void SetupSegment() = 0;
  // Holds at the sustain segment while the gate is high, else moves on; then SetupSegment.
  virtual void NextSegment();

  void OnGateChange(float gate);
  void CheckGate();
  // Change of level per sample for a full-scale ramp at rate `rate` (volts / 10): a ramp lasts
  // 2^(V - 6.6667) seconds for V volts.
  float RateToIncrement(float rate) const;

  void ProcessStaticGate(std::int32_t offset, std::int32_t count);
  void ProcessStreamingGate(std::int32_t offset, std::int32_t count);

  // Segment functions.
  void RampStatic(std::int32_t offset, std::int32_t count);
  void RampStreamingOverall(std::int32_t offset, std::int32_t count);
  void HoldStreamingOverall(std::int32_t offset, std::int32_t count);
  void HoldStatic(std::int32_t offset, std::int32_t count);
  void AdvanceClock(std::int32_t offset, std::int32_t count);

 protected:
  bool Streams(const UPlug* plug) const { return plug && plug->streamState == kStateStreaming; }
  UPlug* GatePlug() const { return Plug(gateIndex_); }
  UPlug* OverallPlug() const { return Plug(overallIndex_); }
  template <typename Module>
  void SetSegmentFunction(void (Module::*function)(std::int32_t, std::int32_t)) {
    segmentFunction_ = static_cast<SegmentFunction>(function);
  }
  void Advance(std::int32_t samples) { SetClock(Clock() + samples); }
  // Rate from `ratePlug`, the ramp's length and the overall level folded in.
  void PrepareRamp(const UPlug* ratePlug);
  // The same for a full-scale increment per sample `rate` (a magnitude).
  void PrepareRampAt(float rate);
  // The samples of this call the running ramp takes (the clock advanced by them); 0 when it had
  // already ended, and then the next segment is set up.
  std::int32_t TakeRampSamples(std::int32_t count);
  void AnnounceOutput(bool holdingStatic);

  std::int16_t sustainSegment_ = 0;
  std::int16_t endSegment_ = 0;
  std::int16_t currentSegment_ = 7;
  std::int16_t segmentCount_ = 8;
  std::int32_t samplesLeft_ = 0;
  float increment_ = 0.0f;  // 0 while holding
  float level_ = 0.0f;
  float overallIncrement_ = 0.0f;
  float overallLevel_ = 0.0f;  // overall x level, the static ramp's running output
  std::int32_t outIndex_ = -1;
  std::int32_t gateIndex_ = -1;
  std::int32_t overallIndex_ = -1;
  SegmentFunction segmentFunction_;
  bool gateState_ = false;
  float overall_ = 1.0f;
  float target_ = 0.0f;
  bool released_ = true;
  // Bound by the derived class's pin list.
  float* out_ = nullptr;
  float* overallIn_ = nullptr;
  float* gate_ = nullptr;
};

// Per-segment rate and level pins and the segment set-up that reads them.
class ug_envelope : public ug_envelope_base {
 public:
  ug_envelope() { ignoreProgramChange_ = true; }
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  void SetupSegment() override;

  void RampStreamingRate(std::int32_t offset, std::int32_t count);
  void RampStreamingLevel(std::int32_t offset, std::int32_t count);
  void FollowLevel(std::int32_t offset, std::int32_t count);

 protected:
  float fixedLevels_[8] = {};
  UPlug* ratePlugs_[8] = {};
  UPlug* levelPlugs_[8] = {};

 private:
  bool Reached(bool rising, float target) const {
    return rising ? level_ >= target : target >= level_;
  }
  // A rate whose increment is 0 or not finite ends the ramp at once, as the static ramp does.
  float StreamedIncrement(float rate) const;
};

}  // namespace quillon
