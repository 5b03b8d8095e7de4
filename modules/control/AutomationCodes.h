#pragma once
// The automation codes the patch automator produces and the MIDI Automator Output turns back into
// MIDI: the kind in the top byte, a controller, parameter number or key below.

#include <cstdint>

namespace quillon::automation {

enum Kind : std::int32_t {
  kController = 0x02,
  kRpn = 0x03,
  kNrpn = 0x04,
  kSysex = 0x05,
  kBender = 0x06,
  kChannelPressure = 0x07,
  kTempo = 0x08,
  kTransportPlaying = 0x09,
  kSongPosition = 0x0A,
  kVoicePitch = 0x13,
  kVoiceGate = 0x14,
  kVoiceVelocityOn = 0x15,
  kVoiceVelocityOff = 0x16,
  kVoiceAftertouch = 0x17,
};

constexpr std::int32_t Code(Kind kind, std::int32_t number = 0) { return (kind << 24) + number; }
constexpr std::int32_t KindOf(std::int32_t code) { return (code >> 24) & 0xFF; }

}  // namespace quillon::automation
