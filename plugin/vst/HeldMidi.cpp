#include "plugin/vst/HeldMidi.h"

#include "engine/midi/MidiControllers.h"
#include "engine/midi/MidiStatus.h"

namespace quillon {
namespace {

constexpr std::uint8_t kController = midi::kControlChange, kProgram = midi::kProgramChange,
                       kPressure = midi::kChannelPressure, kBend = midi::kPitchBend;

std::uint8_t kindOf(std::uint8_t status) { return status & midi::kKindMask; }

// The controllers that choose a parameter number (RPN, NRPN) and enter its value: the order
// among them says which number a value goes to.
bool isNumbered(const HeldMidi::Message& m) {
  if (kindOf(m[0]) != kController) return false;
  return m[1] == kCcDataEntry || m[1] == kCcDataEntryLsb ||
         (m[1] >= kCcNrpnLsb && m[1] <= kCcRpnMsb);
}

// `kept`, between an older value of `message`'s controller and `message`, needs that older value
// where it is: after a program change the value is another program's.
bool needsTheOlder(const HeldMidi::Message& kept, const HeldMidi::Message& message) {
  return kindOf(kept[0]) == kProgram || (isNumbered(kept) && isNumbered(message));
}

}  // namespace

bool HeldMidi::Hold(const std::uint8_t* bytes) {
  const std::uint8_t kind = kindOf(bytes[0]);
  if (kind != kController && kind != kProgram && kind != kPressure && kind != kBend) return false;
  const Message message{bytes[0], bytes[1], bytes[2]};
  if (kind != kProgram) {
    // The newest value of a controller replaces the older one in its place, unless what came
    // between needs the older.
    for (std::size_t i = count_; i-- > 0;) {
      Message& kept = at(i);
      if (kept[0] == message[0] && (kind != kController || kept[1] == message[1])) {
        kept = message;
        return true;
      }
      if (needsTheOlder(kept, message)) break;
    }
  }
  if (count_ == kCapacity) {
    first_ = (first_ + 1) % kCapacity;
    --count_;
  }
  at(count_++) = message;
  return true;
}

}  // namespace quillon
