/*
 * Keeps one processor's pending events in a circular list sorted by time. The sentinel is part of
 * the object, so linking and unlinking need no case for an empty list. AddEvent searches from the
 * latest end and keeps the order that the later walks rely on. Block start, sample rate and pool
 * come through the audio master, which must be set before they are used.
 */
#include "engine/events/EventProcessor.h"

#include <algorithm>

#include "engine/master/IQnAudioMaster.h"

namespace quillon {

EventProcessor::EventProcessor() { events_.next = events_.prev = &events_; }

EventProcessor::~EventProcessor() { ClearEvents(); }

void EventProcessor::Wake() {
  audioMaster_->WakeModule(this);
  sleeping_ = false;
}

// Places `event` directly after `anchor` in time order; with the sentinel as anchor it becomes the
// earliest event.
void EventProcessor::LinkLaterThan(TimedEvent* anchor, TimedEvent* event) {
  event->next = anchor;
  event->prev = anchor->prev;
  anchor->prev->next = event;
  anchor->prev = event;
}

void EventProcessor::UnlinkEvent(TimedEvent* event) {
  event->prev->next = event->next;
  event->next->prev = event->prev;
  event->next = event->prev = nullptr;
}

void EventProcessor::AddEvent(TimedEvent* event) {
  if (!event) return;
  if (sleeping_ && !IsSuspended()) Wake();

  TimedEvent* at = events_.next;  // from the latest towards earlier events
  while (at != &events_ && at->time > event->time) at = at->next;
  if (!event->IsPinEvent()) {
    LinkLaterThan(at, event);
    return;
  }
  // Other events of the same time are stepped over, so a pin event can land ahead of them. With
  // pins 0 and 2 queued, pin 1 passes 2 and links after 0; a pin below all queued ones goes before
  // the whole group.
  for (; at != &events_ && at->time == event->time; at = at->next) {
    if (!at->IsPinEvent() || at->parm1 > event->parm1) continue;
    LinkLaterThan(at, event);
    if (at->parm1 == event->parm1) {
      UnlinkEvent(at);
      EventPool::Release(at);
    }
    return;
  }
  LinkLaterThan(at, event);
}

void EventProcessor::AddTimedCall(std::int64_t time, TimedCallFn call) {
  TimedEvent* e = Events().Make(std::max(time, earliestTimedCall_), kEventTimedCall);
  if (!e) return;
  e->call = call;
  AddEvent(e);
}

void EventProcessor::RunTimedCall(const TimedEvent& event) {
  if (!event.call) return;
  const std::int64_t outer = earliestTimedCall_;
  // A call running at 100 with the clock at 100 that queues another for 100 gets 101. The previous
  // limit is put back afterwards.
  earliestTimedCall_ = std::max(event.time, clock_) + 1;
  event.call(this);
  earliestTimedCall_ = outer;
}

void EventProcessor::DropOlderPinEvents(std::int32_t pin) {
  const std::int64_t blockStart = audioMaster_->BlockStartClock();
  bool keptLatest = false;
  for (TimedEvent* e = events_.next; e != &events_;) {
    TimedEvent* earlier = e->next;
    if (e->IsPinEvent() && e->parm1 == pin && e->time <= blockStart) {
      if (keptLatest) {
        UnlinkEvent(e);
        EventPool::Release(e);
      }
      // The walk runs from the latest event to earlier ones, so the first match is the one to
      // keep.
      keptLatest = true;
    }
    e = earlier;
  }
}

void EventProcessor::DeleteEventsOfType(std::int32_t type) {
  const std::int64_t blockStart = audioMaster_->BlockStartClock();
  for (TimedEvent* e = events_.next; e != &events_;) {
    TimedEvent* earlier = e->next;
    if (e->type == type && e->time <= blockStart) {
      UnlinkEvent(e);
      EventPool::Release(e);
    }
    e = earlier;
  }
}

void EventProcessor::SetBlockStart(std::int64_t time) {
  for (TimedEvent* e = events_.prev; e != &events_ && e->time < time; e = e->prev) e->time = time;
  clock_ = time;
}

void EventProcessor::ClearEvents() {
  while (TimedEvent* e = EarliestEvent()) {
    UnlinkEvent(e);
    EventPool::Release(e);
  }
}

float EventProcessor::SampleRate() const { return audioMaster_->SampleRate(); }

std::int32_t EventProcessor::BlockOffset() const {
  // Unsigned subtraction wraps, so the low words suffice: clock 4294967300 and block start
  // 4294967290 give 4 - 4294967290, which is 10.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(clock_) -
                                   static_cast<std::uint32_t>(audioMaster_->BlockStartClock()));
}

EventPool& EventProcessor::Events() const { return audioMaster_->Events(); }

}  // namespace quillon
