#pragma once
// A time-stamped event queued on a module (or the audio master): a new pin value, a MIDI message,
// a note, a timer tick, a GUI notification, a voice switching off. Events come from the engine's
// EventPool and go back to it when handled or dropped; one thread (the audio thread while the
// engine runs, the GUI thread while it is built) uses them at a time.

#include <cstdint>

namespace quillon {

class EventPool;
class EventProcessor;

// Event type numbers. Types below 100 that are not listed are free for module families.
enum EventType : std::int32_t {
  UET_SUSPEND = 1,
  UET_IO_FUNC = 4,
  UET_UI_NOTIFY = 5,
  UET_PROG_CHANGE = 6,
  kEventNoteOn = 7,
  kEventNoteOff = 8,
  kEventPitchBend = 10,
  kEventAftertouch = 11,
  kEventDrumTrigger = 14,
  kEventHostedPluginMidi = 15,
  kEventPendingNoteOrState = 19,
  kEventTimedCall = 21,
  kEventTimerTick = 22,
  UET_DEACTIVATE_VOICE = 23,
  kEventTuningChange = 24,
  UET_EVENT_SETPIN = 100,
  UET_EVENT_STREAMING_START = 101,
  UET_EVENT_STREAMING_STOP = 102,
  UET_EVENT_MIDI = 103,
  kEventOpen = 104,
};

// The callable of a timed call (type 21): a plain function that receives the module it was
// queued on. EventProcessor::AddTimedCall makes one from a member function.
using TimedCallFn = void (*)(EventProcessor* target);

struct TimedEvent {
  TimedEvent* next = nullptr;  // towards earlier events (see EventProcessor)
  TimedEvent* prev = nullptr;  // towards later events
  std::int64_t time = 0;
  // From here to `link` the record is laid out as a newer-SDK MpEvent (the sample offset in the
  // call, type, four parameters, extra data, next), so such modules get events in place.
  std::int32_t timeDelta = 0;
  std::int32_t type = 0;
  std::int32_t parm1 = 0;
  std::int32_t parm2 = 0;
  std::int32_t parm3 = 0;
  std::int32_t parm4 = 0;
  void* extraData = nullptr;   // owned payload of more than 4 bytes, from the pool
  void* link = nullptr;        // the next MpEvent while a newer-SDK module holds the chain
  TimedCallFn call = nullptr;  // type 21 only

  bool IsPinEvent() const { return type >= UET_EVENT_SETPIN && type <= UET_EVENT_STREAMING_STOP; }
  // Payload bytes of a pin value or MIDI event: the value word for up to 4 bytes, else extraData.
  const void* PayloadBytes() const { return parm2 > 4 ? extraData : &parm3; }

 private:
  friend class EventPool;
  EventPool* pool_ = nullptr;
  std::int32_t payloadClass_ = -1;
};

// The display name of an event type: the UET_ names, anything else "UnKnowen".
const char* EventTypeName(std::int32_t type);

}  // namespace quillon
