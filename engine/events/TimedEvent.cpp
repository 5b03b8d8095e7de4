/*
 * Turns an event type number into display text by a linear search of a small constant table.
 */
#include "engine/events/TimedEvent.h"

namespace quillon {

const char* EventTypeName(std::int32_t type) {
  struct Entry {
    std::int32_t type;
    const char* name;
  };
  static constexpr Entry kNames[] = {
      {UET_SUSPEND, "UET_SUSPEND"},
      {UET_IO_FUNC, "UET_IO_FUNC"},
      {UET_UI_NOTIFY, "UET_UI_NOTIFY"},
      {UET_PROG_CHANGE, "UET_PROG_CHANGE"},
      {UET_DEACTIVATE_VOICE, "UET_DEACTIVATE_VOICE"},
      {UET_EVENT_SETPIN, "UET_EVENT_SETPIN"},
      {UET_EVENT_STREAMING_START, "UET_EVENT_STREAMING_START"},
      {UET_EVENT_STREAMING_STOP, "UET_EVENT_STREAMING_STOP"},
      {UET_EVENT_MIDI, "UET_EVENT_MIDI"},
  };
  for (const auto& e : kNames)
    if (e.type == type) return e.name;
  // Types without an entry, such as kEventNoteOn, end here, so the result is never null and
  // callers can print it directly.
  return "UnKnowen";
}

}  // namespace quillon
