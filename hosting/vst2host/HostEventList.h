#pragma once
// The MIDI a host hands a plug-in for one block: a VstEvents record over MIDI and SysEx event
// records. The storage is kept between blocks and grows only when a block brings more events than
// any before. One thread (the host's audio thread).

#include "platform/vst2/Records.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

namespace quillon::hosting {

// One MIDI message with its frame in the block. A first byte 0xF0 makes it SysEx; otherwise at
// most three bytes are used.
struct MidiEvent {
  std::int32_t deltaFrames = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const MidiEvent&) const = default;
};

class HostEventList {
 public:
  // Refills the record with `events`; the SysEx dumps point into `events`, which must outlive the
  // block. Throws std::bad_alloc when the record cannot grow.
  vst2::VstEvents* fill(std::span<const MidiEvent> events);

 private:
  struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
  };
  void reserve(std::size_t count);

  std::unique_ptr<vst2::VstEvents, FreeDeleter> record_;
  std::size_t capacity_ = 0;
  std::vector<vst2::VstMidiEvent> midi_;
  std::vector<vst2::VstMidiSysexEvent> sysex_;
};

}  // namespace quillon::hosting
