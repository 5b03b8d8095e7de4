/*
 * Turns MIDI messages into the event list a VST 2 plug-in takes, using only memory reserved at
 * construction. Clear starts a new list and Add appends to it. The pointers in the list lead into
 * this block's own slots and arena, so a list is good only until the block is cleared and filled
 * again.
 */
#include "hosting/vstplugin/HostedEventsBlock.h"
#include "engine/midi/MidiStatus.h"

#include <algorithm>
#include <cstring>

namespace quillon {

using namespace vst2;

namespace {
// Every event record carries this byte size, as hosts have always filled it.
constexpr std::int32_t kEventByteSize = 24;
}  // namespace

// A ringBytes of 4096 gives 256 slots and a 4096-byte arena; zero still gives one of each. header_
// points into headerBytes_, so it must stay declared after it.
HostedEventsBlock::HostedEventsBlock(std::int32_t ringBytes)
    : slots_(static_cast<std::size_t>(std::max(ringBytes / 16, 1))),
      arena_(static_cast<std::size_t>(std::max(ringBytes, 1))),
      headerBytes_(vstEventsByteSize(slots_.size())),
      header_(reinterpret_cast<VstEvents*>(headerBytes_.data())) {
  Clear();
}

void HostedEventsBlock::Clear() {
  header_->numEvents = 0;
  header_->reserved = 0;
  arenaUsed_ = 0;
}

bool HostedEventsBlock::Add(std::int32_t deltaFrames, std::span<const std::uint8_t> first,
                            std::span<const std::uint8_t> second) {
  const auto n = static_cast<std::size_t>(header_->numEvents);
  const std::size_t length = first.size() + second.size();
  if (n >= slots_.size() || length == 0) return false;
  Slot& slot = slots_[n];
  slot = Slot{};
  if (first.empty() || first[0] != midi::kSysEx) {
    VstMidiEvent& e = slot.midi;
    e.type = kVstMidiType;
    e.byteSize = kEventByteSize;
    e.deltaFrames = deltaFrames;
    const char pattern[4] = {0, static_cast<char>(0xFF), static_cast<char>(0xFF), 0};
    std::memcpy(e.midiData, pattern, 4);
    std::size_t k = 0;
    // The bytes 0xC0 0x05 give C0 05 FF 00; a fifth byte and later ones are dropped.
    for (const std::span<const std::uint8_t> run : {first, second})
      for (std::uint8_t byte : run)
        if (k < 4) e.midiData[k++] = static_cast<char>(byte);
  } else {
    // arenaUsed_ never passes the arena's size, so the subtraction cannot wrap. A refusal leaves
    // numEvents alone, and the next Add reuses this slot.
    if (arena_.size() - arenaUsed_ < length) return false;
    std::uint8_t* bytes = arena_.data() + arenaUsed_;
    std::copy(first.begin(), first.end(), bytes);
    std::copy(second.begin(), second.end(), bytes + first.size());
    arenaUsed_ += length;
    VstMidiSysexEvent& e = slot.sysex;
    e.type = kVstSysExType;
    e.byteSize = kEventByteSize;
    e.deltaFrames = deltaFrames;
    e.dumpBytes = static_cast<std::int32_t>(length);
    e.sysexDump = reinterpret_cast<char*>(bytes);
  }
  // slots_ is never resized after construction, so the stored address stays valid.
  eventAt(*header_, n) = reinterpret_cast<VstEvent*>(&slot);
  header_->numEvents = static_cast<std::int32_t>(n + 1);
  return true;
}

}  // namespace quillon
