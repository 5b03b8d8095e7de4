/*
 * Turns a span of messages into the C record a plug-in reads: a zeroed heap block whose pointer
 * slots lead to typed event records held in two vectors. Filling first makes room for every
 * message, because the vectors must not reallocate once addresses into them are stored in the
 * slots.
 */
#include "hosting/vst2host/HostEventList.h"

#include <algorithm>
#include <new>

namespace quillon::hosting {

using namespace quillon::vst2;

void HostEventList::reserve(std::size_t count) {
  if (record_ != nullptr && count <= capacity_) return;
  record_.reset(static_cast<VstEvents*>(std::calloc(1, vstEventsByteSize(count))));
  if (record_ == nullptr) {
    capacity_ = 0;
    throw std::bad_alloc();
  }
  capacity_ = std::max<std::size_t>(count, 2);
  // The event records are pointed at, so they never move while a block runs.
  midi_.reserve(capacity_);
  // Each vector gets room for the full count, since any mix may arrive: five messages can be five
  // SysEx dumps or five short ones.
  sysex_.reserve(capacity_);
}

VstEvents* HostEventList::fill(std::span<const MidiEvent> events) {
  reserve(events.size());
  midi_.clear();
  sysex_.clear();
  record_->numEvents = 0;
  for (const MidiEvent& event : events) {
    VstEvent* entry = nullptr;
    if (!event.bytes.empty() && event.bytes[0] == 0xF0) {
      VstMidiSysexEvent& sysex = sysex_.emplace_back();
      sysex.type = kVstSysExType;
      sysex.byteSize = sizeof(VstMidiSysexEvent);
      sysex.deltaFrames = event.deltaFrames;
      sysex.dumpBytes = static_cast<std::int32_t>(event.bytes.size());
      sysex.sysexDump = reinterpret_cast<char*>(const_cast<std::uint8_t*>(event.bytes.data()));
      entry = reinterpret_cast<VstEvent*>(&sysex);
    } else {
      VstMidiEvent& midi = midi_.emplace_back();
      midi.type = kVstMidiType;
      midi.byteSize = sizeof(VstMidiEvent);
      midi.deltaFrames = event.deltaFrames;
      // An empty message also takes this branch and copies nothing; a longer one is cut, so five
      // bytes leave the first three.
      std::copy_n(event.bytes.begin(), std::min<std::size_t>(event.bytes.size(), 3), midi.midiData);
      entry = reinterpret_cast<VstEvent*>(&midi);
    }
    eventAt(*record_, static_cast<std::size_t>(record_->numEvents++)) = entry;
  }
  return record_.get();
}

}  // namespace quillon::hosting
