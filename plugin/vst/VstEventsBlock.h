#pragma once
// The block of MIDI events the plug-in hands the host after a block: MIDI events with their bytes
// inline, SysEx events pointing at copies of their bytes kept until the next block (the engine
// they came from may go meanwhile). Room for as many events and bytes as the output module's FIFO
// can hold, made once, so the audio thread allocates nothing. Audio thread only.

#include <array>
#include <cstddef>
#include <cstdint>

#include "plugin/io/ug_vst_out.h"
#include "platform/vst2/Records.h"

namespace quillon {

class VstEventsBlock {
 public:
  // The smallest FIFO record is 16 bytes.
  static constexpr std::size_t kCapacity = ug_vst_out::kFifoBytes / 16;

  VstEventsBlock();
  void Clear();
  // False when the block is full. A message shorter than 4 bytes is padded 0xFF 0xFF 0x00.
  bool AddMidi(std::int32_t deltaFrames, const std::uint8_t* bytes, std::int32_t length);
  // False too when its bytes do not fit.
  bool AddSysex(std::int32_t deltaFrames, const std::uint8_t* bytes, std::int32_t length);
  vst2::VstEvents* Events() { return header(); }
  std::int32_t Count() const { return count_; }

 private:
  union Slot {
    vst2::VstMidiEvent midi;
    vst2::VstMidiSysexEvent sysex;
  };
  vst2::VstEvents* header() { return reinterpret_cast<vst2::VstEvents*>(headerBytes_.data()); }
  Slot* Next();

  std::array<Slot, kCapacity> slots_{};
  std::array<std::uint8_t, ug_vst_out::kFifoBytes> sysexBytes_{};
  std::size_t sysexUsed_ = 0;
  alignas(vst2::VstEvents) std::array<std::byte, vst2::vstEventsByteSize(kCapacity)> headerBytes_{};
  std::int32_t count_ = 0;
};

}  // namespace quillon
