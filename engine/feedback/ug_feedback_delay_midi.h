#pragma once
// "Feedback Delay - MIDI": the MIDI form of the feedback delay. The sink takes every message in
// and queues it on its output side one internal block later; the output side sends it on at that
// time. Neither side processes samples.
//
// Threads: made, linked and opened while the graph is built; events on the audio thread.

#include <memory>

#include "engine/module/PlugConnection.h"
#include "engine/module/ug_base.h"

namespace quillon {

class ug_feedback_delay_midi_out;

class ug_feedback_delay_midi : public ug_base {
 public:
  ug_feedback_delay_midi() { SetProcessFunction(&ug_base::SleepProcess); }

  // Partners each other; wires drawn from the sink's "MIDI Out" start at the output side's.
  static void Link(ug_feedback_delay_midi& sink, ug_feedback_delay_midi_out& out);
  ug_feedback_delay_midi_out* Partner() const { return partner_; }

  ug_base* Create() override { return new ug_feedback_delay_midi; }
  void ListInterface(PinList& pins) override;
  std::int32_t Open() override;
  // MIDI (type 103): a copy, one block later, to the output side.
  void HandleEvent(TimedEvent* event) override;
  // Cloned and marked with its output side as one module (see ug_feedback_delay); a polyphonic
  // audio path cannot run through MIDI, so the search answers none.
  std::unique_ptr<ug_base> Clone(CloneMap& map) override;
  std::unique_ptr<FeedbackTrace> FindPolyphonicPath() override;
  void PropagateVoiceDownstream(std::int32_t voiceId) override;

 private:
  ug_feedback_delay_midi_out* partner_ = nullptr;
};

class ug_feedback_delay_midi_out : public ug_base {
 public:
  ug_feedback_delay_midi_out() { SetProcessFunction(&ug_base::SleepProcess); }

  ug_feedback_delay_midi* Partner() const { return partner_; }

  ug_base* Create() override { return new ug_feedback_delay_midi_out; }
  void ListInterface(PinList& pins) override;
  // MIDI (type 103): sent through "MIDI Out" at the module's clock.
  void HandleEvent(TimedEvent* event) override;
  std::unique_ptr<ug_base> Clone(CloneMap& map) override;
  void MarkPolyphonicUpstream() override;
  void PropagateVoiceUpstream(std::int32_t voiceId) override;

 private:
  friend class ug_feedback_delay_midi;

  ug_feedback_delay_midi* partner_ = nullptr;
  MidiOutputPin midiOut_;
};

}  // namespace quillon
