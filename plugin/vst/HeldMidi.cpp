#include "plugin/vst/HeldMidi.h"

#include "engine/midi/MidiStatus.h"

namespace quillon {
namespace {

constexpr std::uint8_t kController = midi::kControlChange, kProgram = midi::kProgramChange,
                       kPressure = midi::kChannelPressure, kBend = midi::kPitchBend;

std::uint8_t kindOf(std::uint8_t status) { return status & midi::kKindMask; }

}  // namespace

void HeldMidi::Hold(const std::uint8_t* bytes) {
  const std::uint8_t kind = kindOf(bytes[0]);
  if (kind != kController && kind != kProgram && kind != kPressure && kind != kBend) return;
  const Message message{bytes[0], bytes[1], bytes[2]};
  if (kind != kProgram) {
    // The newest value of a controller replaces the one kept since the last program change, which
    // may have reset it.
    for (std::size_t i = count_; i-- > 0;) {
      Message& kept = at(i);
      if (kindOf(kept[0]) == kProgram) break;
      if (kept[0] == message[0] && (kind != kController || kept[1] == message[1])) {
        kept = message;
        return;
      }
    }
  }
  if (count_ == kCapacity) {
    first_ = (first_ + 1) % kCapacity;
    --count_;
  }
  at(count_++) = message;
}

}  // namespace quillon
