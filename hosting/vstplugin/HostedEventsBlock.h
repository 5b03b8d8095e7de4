#pragma once
// The VstEvents a hosted plug-in gets for one span: MIDI events and SysEx events whose bytes are
// copied into the block's own arena. Room for everything one MIDI ring of `ringBytes` can hold
// (a record takes at least 16 bytes; message bytes never exceed the ring), taken at
// construction, so filling it on the audio thread allocates nothing and a SysEx message of any
// length the ring held arrives whole. Audio thread.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/vst2/Records.h"

namespace quillon {

class HostedEventsBlock {
 public:
  explicit HostedEventsBlock(std::int32_t ringBytes);
  HostedEventsBlock(const HostedEventsBlock&) = delete;
  HostedEventsBlock& operator=(const HostedEventsBlock&) = delete;

  void Clear();
  // Appends one message, its bytes in up to two runs: a first byte 0xF0 makes a SysEx event;
  // otherwise a MIDI event whose data holds at most 4 bytes over (first, 0xFF, 0xFF, 0).
  // False when the block is full.
  bool Add(std::int32_t deltaFrames, std::span<const std::uint8_t> first,
           std::span<const std::uint8_t> second = {});
  vst2::VstEvents* Events() { return header_; }
  std::int32_t Count() const { return header_->numEvents; }
  bool Empty() const { return Count() == 0; }

 private:
  union Slot {
    vst2::VstMidiEvent midi;
    vst2::VstMidiSysexEvent sysex;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint8_t> arena_;
  std::size_t arenaUsed_ = 0;
  std::vector<std::byte> headerBytes_;
  vst2::VstEvents* header_;
};

}  // namespace quillon
