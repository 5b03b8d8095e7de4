#pragma once
// "Feedback Delay": lets an audio loop run through one internal block of delay. The module is two
// DSP modules that are not wired to each other, so the execution sort sees no loop: the sink
// (ug_feedback_delay, the module's own DSP object) takes the signal in at the end of the loop and
// copies every block into its output side (ug_feedback_delay_out), a source that gives it out at
// the start of the loop. The output side runs before its readers, so they read what the sink wrote
// during the previous block: exactly one block of latency. Stream states follow one block later
// (event 19). Both sides report the delay on "Delay Time Out" in milliseconds as volts.
//
// Threads: made, linked and opened while the graph is built; processing on the audio thread.

#include <cstdint>
#include <memory>

#include "engine/module/ug_base.h"

namespace quillon {

class ug_feedback_delay_out;

class ug_feedback_delay : public ug_base {
 public:
  ug_feedback_delay() = default;

  // Partners each other and makes the sink's output pins lead to the output side's pins of the
  // same names, so that wires drawn from the module's outputs start at the output side.
  static void Link(ug_feedback_delay& sink, ug_feedback_delay_out& out);
  ug_feedback_delay_out* Partner() const { return partner_; }

  ug_base* Create() override { return new ug_feedback_delay; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  void OnPlugStateChange(std::int64_t time, UPlug* plug, std::int32_t state) override;
  // The pair clones, and its polyphony marks spread, as if it were one module: downstream from
  // the sink goes on at the output side's outputs, upstream from the output side at the sink's
  // input.
  std::unique_ptr<ug_base> Clone(CloneMap& map) override;
  std::unique_ptr<FeedbackTrace> FindPolyphonicPath() override;
  void PropagateVoiceDownstream(std::int32_t voiceId) override;

  // Process functions: the block's input samples into the output side's output.
  void CopyToPartner(std::int32_t offset, std::int32_t count);
  void CopyToPartnerUntilStatic(std::int32_t offset, std::int32_t count);

 private:
  void PostStateToPartner(std::int64_t time, std::int32_t state);

  ug_feedback_delay_out* partner_ = nullptr;
  float* inputSamples_ = nullptr;
  float* outputSamples_ = nullptr;
  float* delayTimeSamples_ = nullptr;
  // A value no signal has, so that the first constant is always passed on.
  float lastStaticValue_ = -123456.0f;
  std::int32_t lastInputState_ = kStateStatic;
  std::int32_t staticCountdown_ = 0;
};

class ug_feedback_delay_out : public ug_base {
 public:
  ug_feedback_delay_out() { SetProcessFunction(&ug_feedback_delay_out::OutputDelayTime); }

  ug_feedback_delay* Partner() const { return partner_; }
  float* OutputSamples() const { return outputSamples_; }

  ug_base* Create() override { return new ug_feedback_delay_out; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  // Event 19 from the sink: "Audio Out" announces the state in parm1.
  void HandleEvent(TimedEvent* event) override;
  std::unique_ptr<ug_base> Clone(CloneMap& map) override;
  void MarkPolyphonicUpstream() override;
  void PropagateVoiceUpstream(std::int32_t voiceId) override;

  // Fills "Delay Time Out" for one block, then sleeps.
  void OutputDelayTime(std::int32_t offset, std::int32_t count);

 private:
  friend class ug_feedback_delay;

  float* outputSamples_ = nullptr;
  float* delayTimeSamples_ = nullptr;
  ug_feedback_delay* partner_ = nullptr;
  std::int32_t staticCountdown_ = 0;
};

// "Delay Time Out" for a block length: milliseconds / 10, the system's volts-over-ten unit.
float FeedbackDelayTimeValue(std::int32_t blockLength, float sampleRate);

}  // namespace quillon
