#include "engine/feedback/ug_feedback_delay_midi.h"

#include <memory>

#include "engine/IQnAudioMaster.h"
#include "registry/DspFactory.h"
#include "registry/InterfaceObject.h"

namespace quillon {

QUILLON_REGISTER_DSP_FACTORY(u"Feedback Delay - MIDI", ug_feedback_delay_midi);

void ug_feedback_delay_midi::Link(ug_feedback_delay_midi& sink, ug_feedback_delay_midi_out& out) {
  sink.partner_ = &out;
  out.partner_ = &sink;
  UPlug* from = sink.GetPlugByName(u"MIDI Out");
  UPlug* to = out.GetPlugByName(u"MIDI Out");
  if (from && to) from->proxy = to;
}

void ug_feedback_delay_midi::ListInterface(InterfaceList& list) {
  list.push_back(
      std::make_unique<InterfaceObject>(nullptr, u"MIDI In", kDirIn, kDtMidi, u"", u"", 0, u""));
  list.push_back(
      std::make_unique<InterfaceObject>(nullptr, u"MIDI Out", kDirOut, kDtMidi, u"", u"", 0, u""));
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
  TimedEvent* later = Events().Make(event->time + AudioMaster()->BlockSize(), event->type,
                                    event->parm1, event->parm2, event->parm3, event->parm4);
  if (!later) return;
  // Messages over 4 bytes carry their bytes in pooled extra data: they go along whole.
  if (event->parm2 > 4 && !Events().AttachPayload(*later, event->extraData, event->parm2)) {
    EventPool::Release(later);
    return;
  }
  partner_->AddEvent(later);
}

void ug_feedback_delay_midi_out::ListInterface(InterfaceList& list) {
  list.push_back(
      std::make_unique<InterfaceObject>(nullptr, u"", kDirIn, kDtEnum, u"0", u"", 0, u""));
  list.push_back(std::make_unique<InterfaceObject>(&midiOut_, u"MIDI Out", kDirOut, kDtMidi, u"",
                                                   u"", 0, u""));
}

void ug_feedback_delay_midi_out::HandleEvent(TimedEvent* event) {
  if (event->type != UET_EVENT_MIDI) {
    ug_base::HandleEvent(event);
    return;
  }
  midiOut_.Send(Clock(), event->PayloadBytes(), event->parm2);
}

}  // namespace quillon
