/*
 * Builds the event list the host reads, in arrays inside the object. Each add claims a slot
 * through Next(), which enters the slot's address in the header and raises both counts, then
 * stamps and fills it. Clear() resets just the counts, so what was handed out stays readable until
 * later adds overwrite it. As the header points into the object itself, a copied block would still
 * point at the first one.
 */
#include "plugin/vst/VstEventsBlock.h"

#include <algorithm>
#include <cstring>

namespace quillon {

using namespace vst2;

VstEventsBlock::VstEventsBlock() { Clear(); }

void VstEventsBlock::Clear() {
  count_ = 0;
  sysexUsed_ = 0;
  header()->numEvents = 0;
  header()->reserved = 0;
}

VstEventsBlock::Slot* VstEventsBlock::Next() {
  if (static_cast<std::size_t>(count_) >= kCapacity) return nullptr;
  Slot* slot = &slots_[static_cast<std::size_t>(count_)];
  *slot = Slot{};
  eventAt(*header(), static_cast<std::size_t>(count_)) = reinterpret_cast<VstEvent*>(slot);
  header()->numEvents = ++count_;
  return slot;
}

namespace {

// Both event kinds start with the same header.
template <typename Event>
Event& Stamp(Event& e, std::int32_t type, std::int32_t deltaFrames) {
  e.type = type;
  e.byteSize = 24;
  e.deltaFrames = deltaFrames;
  return e;
}

}  // namespace

bool VstEventsBlock::AddMidi(std::int32_t deltaFrames, const std::uint8_t* bytes,
                             std::int32_t length) {
  Slot* slot = Next();
  if (slot == nullptr) return false;
  VstMidiEvent& e = Stamp(slot->midi, kVstMidiType, deltaFrames);
  // Unused bytes are 0: a host that forwards three bytes to hardware must not send 0xFF, which
  // is System Reset there.
  std::memset(e.midiData, 0, 4);
  std::memcpy(e.midiData, bytes, static_cast<std::size_t>(std::clamp(length, 0, 4)));
  return true;
}

bool VstEventsBlock::AddSysex(std::int32_t deltaFrames, const std::uint8_t* bytes,
                              std::int32_t length) {
  const auto size = static_cast<std::size_t>(std::max(length, 0));
  // Tested before Next(), since a claimed slot is already in the host's list and could not be
  // given back. The subtraction cannot wrap, as sysexUsed_ never passes the array's size.
  if (size > sysexBytes_.size() - sysexUsed_) return false;
  Slot* slot = Next();
  if (slot == nullptr) return false;
  std::uint8_t* copy = sysexBytes_.data() + sysexUsed_;
  std::memcpy(copy, bytes, size);
  sysexUsed_ += size;
  VstMidiSysexEvent& e = Stamp(slot->sysex, kVstSysExType, deltaFrames);
  e.dumpBytes = length;
  e.sysexDump = reinterpret_cast<char*>(copy);
  return true;
}

}  // namespace quillon
