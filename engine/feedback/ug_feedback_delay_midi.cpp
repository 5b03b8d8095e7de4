/*
 * Carries MIDI across a feedback loop through two partnered modules with no wire between them. A
 * message reaching the sink is copied into a new event one block later and queued directly on the
 * output side, which sends it when it handles that event. Voice marking crosses through the same
 * partner pointers, and a sink without a partner drops its MIDI.
 */
#include "engine/feedback/ug_feedback_delay_midi.h"

#include <memory>

#include "engine/module/FeedbackTrace.h"
#include "engine/master/IQnAudioMaster.h"
#include "engine/feedback/FeedbackPairClone.h"
#include "engine/module/ModuleClass.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_feedback_delay_midi, u"Feedback Delay - MIDI", 526, 324,
                        ModuleFlag::onStructure);

// The pins must exist by now: if either lookup gives null, the two become partners but no proxy is
// set.
void ug_feedback_delay_midi::Link(ug_feedback_delay_midi& sink, ug_feedback_delay_midi_out& out) {
  sink.partner_ = &out;
  out.partner_ = &sink;
  UPlug* from = sink.GetPlugByName(u"MIDI Out");
  UPlug* to = out.GetPlugByName(u"MIDI Out");
  if (from && to) from->proxy = to;
}

void ug_feedback_delay_midi::ListInterface(PinList& pins) {
  pins.MidiIn(u"MIDI In");
  // Bound to no output object, as this side never sends; the pin is there for Link to redirect.
  pins.MidiOut(u"MIDI Out");
}

std::int32_t ug_feedback_delay_midi::Open() {
  SetProcessFunction(&ug_base::SleepProcess);
  return ug_base::Open();
}

void ug_feedback_delay_midi::HandleEvent(TimedEvent* event) {
  if (event->type != UET_EVENT_MIDI) {
    ug_base::HandleEvent(event);
    return;
  }
  if (!partner_) return;
  // With 64-sample blocks, a message at clock 1000 is queued for 1064.
  TimedEvent* later = Events().Make(event->time + AudioMaster()->BlockSize(), event->type,
                                    event->parm1, event->parm2, event->parm3, event->parm4);
  if (!later) return;
  // Messages over 4 bytes carry their bytes in pooled extra data: they go along whole.
  if (event->parm2 > 4 && !Events().AttachPayload(*later, event->extraData, event->parm2)) {
    // Not queued yet, so the copy has to be given back to the pool here.
    EventPool::Release(later);
    return;
  }
  partner_->AddEvent(later);
}

std::unique_ptr<ug_base> ug_feedback_delay_midi::Clone(CloneMap& map) {
  std::unique_ptr<ug_base> clone = ug_base::Clone(map);
  LinkCloneOfPair<ug_feedback_delay_midi, ug_feedback_delay_midi_out>(clone.get(), partner_, map);
  return clone;
}

std::unique_ptr<FeedbackTrace> ug_feedback_delay_midi::FindPolyphonicPath() {
  ug_base::FindPolyphonicPath();
  if (partner_) partner_->FindPolyphonicPath();
  return nullptr;
}

void ug_feedback_delay_midi::PropagateVoiceDownstream(std::int32_t voiceId) {
  ug_base::PropagateVoiceDownstream(voiceId);
  // The output side does not override this, so its base version runs and the call does not bounce
  // back.
  if (partner_) partner_->PropagateVoiceDownstream(voiceId);
}

void ug_feedback_delay_midi_out::ListInterface(PinList& pins) {
  pins.EnumIn(u"").Default(u"0");
  pins.MidiOut(u"MIDI Out", &midiOut_);
}

void ug_feedback_delay_midi_out::HandleEvent(TimedEvent* event) {
  if (event->type != UET_EVENT_MIDI) {
    ug_base::HandleEvent(event);
    return;
  }
  // parm2 is the message length in bytes, as copied by the sink.
  midiOut_.Send(Clock(), event->PayloadBytes(), event->parm2);
}

std::unique_ptr<ug_base> ug_feedback_delay_midi_out::Clone(CloneMap& map) {
  std::unique_ptr<ug_base> clone = ug_base::Clone(map);
  LinkCloneOfPair<ug_feedback_delay_midi, ug_feedback_delay_midi_out>(clone.get(), partner_, map);
  return clone;
}

void ug_feedback_delay_midi_out::MarkPolyphonicUpstream() {
  ug_base::MarkPolyphonicUpstream();
  if (partner_) partner_->MarkPolyphonicUpstream();
}

void ug_feedback_delay_midi_out::PropagateVoiceUpstream(std::int32_t voiceId) {
  ug_base::PropagateVoiceUpstream(voiceId);
  if (partner_) partner_->PropagateVoiceUpstream(voiceId);
}

}  // namespace quillon
