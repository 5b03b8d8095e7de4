/*
 * Adapts the second-generation module interface to the engine. Attach copies the module's
 * functions out of its descriptor, the constructor installs RunModule as the process function, and
 * HandleEvent turns engine events into the records the module expects. Process notes the clock
 * before ug_base::Process runs, because host calls made meanwhile report that time or compare with
 * it.
 */
#include "engine/oldsdk/ug_plugin2.h"

#include <algorithm>
#include <cstring>

namespace quillon {

using namespace oldsdk;

void ug_plugin2::Attach(DspDescriptor2* descriptor) {
  descriptor_ = descriptor;
  object_ = descriptor ? descriptor->object : nullptr;
  dispatcher_ = descriptor ? descriptor->dispatcher : nullptr;
  subProcess_ = descriptor ? descriptor->subProcess : nullptr;
  event_ = descriptor ? descriptor->event : nullptr;
}

ug_base* ug_plugin2::Create() {
  ug_base* made = ug_plugin::Create();
  // A clone runs the functions this wrapper runs now (the module may have swapped them).
  if (auto* clone = dynamic_cast<ug_plugin2*>(made)) {
    clone->subProcess_ = subProcess_;
    clone->event_ = event_;
  }
  return made;
}

// subProcess_ is a copy, so a function the module swaps in its descriptor takes effect only
// through this call.
void ug_plugin2::ReloadSubProcess() {
  if (descriptor_) subProcess_ = static_cast<DspDescriptor2*>(descriptor_)->subProcess;
}

void ug_plugin2::RunModule(std::int32_t offset, std::int32_t count) {
  if (!subProcess_) return;
  // An exception from the module stops here instead of unwinding through the engine.
  try {
    subProcess_(object_, offset, count);
  } catch (...) {
  }
}

ug_plugin2::ug_plugin2() { SetProcessFunction(&ug_plugin2::RunModule); }

void ug_plugin2::Process(std::int32_t offset, std::int32_t count) {
  blockStart_ = Clock();
  ug_base::Process(offset, count);
}

// Modules number their MIDI inputs alone: with plugs audio, MIDI in, MIDI in, index 2 gives 1.
std::int32_t ug_plugin2::MidiInputsBefore(std::int32_t index) const {
  std::int32_t n = 0;
  for (std::int32_t i = 0; i < index; ++i)
    if (UPlug* plug = Plug(i); plug && plug->IsInput() && plug->datatype == kDtMidi) ++n;
  return n;
}

void ug_plugin2::HandleEvent(TimedEvent* event) {
  if (IsBaseEvent(event->type)) return ug_base::HandleEvent(event);
  EventRecord record = MakeRecord(*event);
  if (event->IsPinEvent()) {
    // The value is in the module's variable already (ug_base::Process applied it).
    record.parm2 = 0;
    if (event->type == UET_EVENT_SETPIN) RefreshTextPin(event->parm1);
  } else if (event->type == UET_EVENT_MIDI) {
    if (event->parm2 > 3) return;
    std::int32_t bytes = 0;
    // `bytes` starts at 0, so a short message leaves the upper bytes zero. On a little-endian
    // machine 90 3C 64 (hex) becomes 0x643C90.
    std::memcpy(&bytes, event->PayloadBytes(), static_cast<std::size_t>(std::max(event->parm2, 0)));
    record = {record.time, kModuleEventMidi, bytes, MidiInputsBefore(event->parm1), 0, 0};
  }
  if (!event_) return;
  try {
    event_(object_, &record);
  } catch (...) {
  }
}

}  // namespace quillon
