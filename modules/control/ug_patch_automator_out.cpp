/*
 * Turns automation values back into MIDI messages. SendControllerForParameter picks the message by
 * the kind of code; controllers, RPNs and NRPNs go on through SendController and
 * SendControllerPair, SysEx is built from a text pattern by BuildSysex, and the bytes leave
 * through SendBytes. Voice pitch and velocities send nothing themselves but fill tables that the
 * next gate reads. Repeats are held back by comparing with the caller's lastSent, and
 * lastSelectCode_ remembers which RPN or NRPN was selected last.
 */
#include "modules/control/ug_patch_automator_out.h"

#include <cmath>

#include "engine/midi/MidiControllers.h"
#include "engine/midi/MidiStatus.h"
#include "modules/control/AutomationCodes.h"
#include "modules/control/ug_patch_automator.h"

namespace quillon {

QUILLON_REGISTER_MODULE(ug_patch_automator_out, u"MIDI Automator Output", 491, 32829,
                        ModuleFlag::carried8);

namespace {

using namespace automation;

// Rounds to the nearest integer for values from 0 up: 0.5 gives 64 with a range of 127 and 8192
// with 16383. Nothing is clamped, so callers mask the result or check its range.
std::int32_t Scaled(float value, float range) {
  return static_cast<std::int32_t>(value * range + 0.5f);
}
bool IsKey(std::int32_t key) { return key >= 0 && key < 128; }

}  // namespace

ug_patch_automator_out::ug_patch_automator_out() {
  // Scaled by 127 again, entry k gives note k, so a gate has a sensible note before any pitch
  // arrives. The velocities of 0.5 go out as 64.
  for (std::size_t k = 0; k < pitch_.size(); ++k)
    pitch_[k] = static_cast<float>(k) * midi::kPerUnit127;
  velocityOn_.fill(0.5f);
  velocityOff_.fill(0.5f);
  SetProcessFunction(&ug_base::SleepProcess);
}

void ug_patch_automator_out::ListInterface(PinList& pins) {
  pins.EnumIn(u"Channel")
      .List(u"All=-1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16")
      .Default(u"0")
      .Notes(u"MIDI Channel selection")
      .Flags(PinFlag::audioInputMark | PinFlag::ignorePatchChange);
  pins.MidiIn(u"Hidden Input").Default(u"0");
  pins.MidiOut(u"MIDI Out", &midiOut_);
  pins.MidiOut(u"Hidden Output", &hiddenOut_).Default(u"0").Private();
  pins.BoolIn(u"Send All On Patch Change", &sendAll_).Default(u"0").Flags(PinFlag::minimised);
}

// An automator's setting takes precedence; this module's own pin counts only without one.
bool ug_patch_automator_out::SendsAllOnPatchChange() const {
  const auto* automator = dynamic_cast<const ug_patch_automator*>(automator_);
  return automator != nullptr ? automator->SendsAllOnPatchChange() : sendAll_;
}

void ug_patch_automator_out::SendBytes(const std::uint8_t* bytes, std::size_t size) {
  Wake();
  lastSendTime_ = Clock();
  midiOut_.Send(Clock(), bytes, static_cast<std::int32_t>(size));
}

// Sends the upper 7 bits of a 14-bit value, then the lower 7 on the partner controller if there is
// one. Data entry of 8202 goes out as 64 and then 10; an ordinary controller sends one message,
// and its low bits are dropped.
void ug_patch_automator_out::SendControllerPair(std::int32_t number, std::int32_t value) {
  const std::uint8_t status = midi::kControlChange | Channel();
  SendBytes(
      {status, static_cast<std::uint8_t>(number), static_cast<std::uint8_t>((value >> 7) & 0x7F)});
  const std::int32_t partner = number == kCcNrpnMsb     ? kCcNrpnLsb
                               : number == kCcRpnMsb    ? kCcRpnLsb
                               : number == kCcDataEntry ? kCcDataEntryLsb
                                                        : -1;
  if (partner >= 0)
    SendBytes(
        {status, static_cast<std::uint8_t>(partner), static_cast<std::uint8_t>(value & 0x7F)});
}

void ug_patch_automator_out::SendController(std::int32_t kind, float value, std::int32_t code,
                                            std::int32_t* lastSent) {
  // Returning here leaves *lastSent alone, so a value that could not go out is not mistaken for
  // one already sent. A clock behind the last send is refused too.
  if (midiOut_.plug == nullptr || midiOut_.plug->connections.empty() ||
      !(Flags() & DspFlag::open) || Clock() < lastSendTime_)
    return;
  Wake();
  lastSendTime_ = Clock();
  std::int32_t number = code & 0x7F;
  // The 7-bit value sits in the upper half because SendControllerPair sends value >> 7: 0.5
  // becomes 64 * 128, and 64 goes out.
  std::int32_t v = Scaled(value, 127.0f) * 128;
  if (kind != kController) {
    // The receiver keeps its selection, so the number is sent only when it differs from the last
    // one. The whole code is compared, which keeps an RPN apart from an NRPN of the same number.
    if (code != lastSelectCode_) {
      SendControllerPair(kind == kRpn ? kCcRpnMsb : kCcNrpnMsb, code & 0x3FFF);
      lastSelectCode_ = code;
    }
    number = kCcDataEntry;
    v = Scaled(value, 16383.0f);
  }
  if (*lastSent == v) return;
  *lastSent = v;
  SendControllerPair(number, v);
}

void ug_patch_automator_out::SendControllerForParameter(float value, std::int32_t key,
                                                        std::int32_t code,
                                                        const std::u16string& sysex,
                                                        std::int32_t programChangeResend,
                                                        std::int32_t* lastSent) {
  // lastSent belongs to the caller and holds the last value sent for this parameter. A resend
  // after a program change goes no further unless the option asks for it.
  if (lastSent == nullptr || (programChangeResend != 0 && !SendsAllOnPatchChange())) return;
  const std::uint8_t ch = Channel();
  // Records the value as a side effect, so call it only when a new value will be sent, and after
  // other conditions have passed.
  auto changed = [&](std::int32_t v) {
    if (*lastSent == v) return false;
    *lastSent = v;
    return true;
  };
  switch (KindOf(code)) {
    case kController:
    case kRpn:
    case kNrpn:
      SendController(KindOf(code), value, code, lastSent);
      break;
    case kSysex: {
      std::int32_t carried = INT_MAX;
      const SysexBytes message = BuildSysex(sysex, value, channel_, carried);
      // INT_MAX means the pattern carries no value; such a message has nothing to compare and is
      // sent each time.
      if (message.size == 0 || (carried != INT_MAX && !changed(carried))) break;
      SendBytes(message.bytes.data(), message.size);
      break;
    }
    case kBender: {
      const std::int32_t v = Scaled(value, 16383.0f);
      if (changed(v))
        SendBytes({static_cast<std::uint8_t>(midi::kPitchBend | ch),
                   static_cast<std::uint8_t>(v & 0x7F),
                   static_cast<std::uint8_t>((v >> 7) & 0x7F)});
      break;
    }
    case kChannelPressure: {
      const std::int32_t v = Scaled(value, 127.0f);
      if (changed(v))
        SendBytes({static_cast<std::uint8_t>(midi::kChannelPressure | ch),
                   static_cast<std::uint8_t>(v & 0x7F), 0});
      break;
    }
    case kVoicePitch:
      if (IsKey(key)) pitch_[static_cast<std::size_t>(key)] = value;
      break;
    // The gate is not compared with lastSent, so every gate value with a valid note sends a
    // message: above 0 a note-on, otherwise a note-off.
    case kVoiceGate: {
      // A voice index past the tables, or a pitch outside 0..1, has no note to send.
      if (!IsKey(key)) break;
      const std::int32_t note = Scaled(pitch_[static_cast<std::size_t>(key)], 127.0f);
      if (!IsKey(note)) break;
      const float velocity = value > 0.0f ? velocityOn_[static_cast<std::size_t>(note)]
                                          : velocityOff_[static_cast<std::size_t>(note)];
      SendBytes({static_cast<std::uint8_t>((value > 0.0f ? midi::kNoteOn : midi::kNoteOff) | ch),
                 static_cast<std::uint8_t>(note),
                 static_cast<std::uint8_t>(Scaled(velocity, 127.0f) & 0x7F)});
      break;
    }
    case kVoiceVelocityOn:
      if (IsKey(key)) velocityOn_[static_cast<std::size_t>(key)] = value;
      break;
    case kVoiceVelocityOff:
      if (IsKey(key)) velocityOff_[static_cast<std::size_t>(key)] = value;
      break;
    case kVoiceAftertouch: {
      const std::int32_t v = Scaled(value, 127.0f);
      if (IsKey(key) && changed(v))
        SendBytes({static_cast<std::uint8_t>(midi::kPolyPressure | ch),
                   static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(v & 0x7F)});
      break;
    }
    default:
      break;
  }
}

void ug_patch_automator_out::SendProgramChange(std::int32_t program) {
  // Only the low 7 bits fit the message, so program 130 goes out as 2. The last byte is padding,
  // as a program change has one data byte.
  SendBytes({midi::kProgramChange, static_cast<std::uint8_t>(program & 0x7F), 0});
}

// Each recognised character adds half a byte, high half first, and others such as spaces are
// skipped. At value 0.5, "F0 7D vv F7" gives F0 7D 40 F7, and "MMLL" gives 40 00 from 8192.
// `carried` returns the last value written, for the caller's repeat check.
ug_patch_automator_out::SysexBytes ug_patch_automator_out::BuildSysex(const std::u16string& pattern,
                                                                      float value,
                                                                      std::int32_t channel,
                                                                      std::int32_t& carried) {
  SysexBytes message;
  auto& bytes = message.bytes;
  std::size_t& size = message.size;
  bool low = false;
  // The loop below stops at a full buffer before it starts a byte.
  auto put = [&](std::int32_t nibble) {
    // The first half overwrites the whole byte, so the second can simply be OR-ed in.
    if (!low) {
      bytes[size++] = static_cast<std::uint8_t>((nibble & 0xF) << 4);
    } else {
      bytes[size - 1] = static_cast<std::uint8_t>(bytes[size - 1] | (nibble & 0xF));
    }
    low = !low;
  };
  // A 7-bit value gives its high nibble in the high half of a byte and its low one in the low.
  auto putHalf = [&](std::int32_t b) { put(low ? b & 0xF : (b >> 4) & 7); };
  carried = INT_MAX;
  for (char16_t c : pattern) {
    if (size >= kMaxSysexBytes && !low) break;
    if (c >= u'0' && c <= u'9') {
      put(c - u'0');
    } else if (c >= u'A' && c <= u'F') {
      put(c - u'A' + 10);
    } else if (c == u'v') {
      carried = Scaled(value, 127.0f);
      putHalf(carried);
    } else if (c == u'M') {
      carried = Scaled(value, 16383.0f);
      putHalf(carried >> 7);
    } else if (c == u'L') {
      carried = Scaled(value, 16383.0f);
      putHalf(carried);
    } else if (c == u'm') {
      // Channel -1 (all) has no nibble of its own and is written as 0.
      put(channel < 0 ? 0 : channel & 0xF);
    } else if (c == u'S') {
      // Over the complete bytes from index 5.
      const std::size_t complete = low ? size - 1 : size;
      std::int32_t sum = 0;
      for (std::size_t i = 5; i < complete; ++i) sum += bytes[i];
      // Both halves of "SS" see the same sum, because the half-written byte is left out of it. A
      // sum of 0x90 gives 128 - 16 = 0x70; a sum of 0 gives 128, which the masks in putHalf turn
      // into 00.
      putHalf(128 - (sum & 0x7F));
    }
  }
  if (low) --size;  // a half byte is not a byte
  return message;
}

}  // namespace quillon
