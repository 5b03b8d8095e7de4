#pragma once
// MIDI status bytes (the kind in the high nibble, the channel in the low one), the drum channel,
// and the scales of a 7-bit value and of a pitch bend. Any thread.

#include <cstdint>

namespace quillon::midi {

inline constexpr std::uint8_t kNoteOff = 0x80, kNoteOn = 0x90, kPolyPressure = 0xA0,
                              kControlChange = 0xB0, kProgramChange = 0xC0, kChannelPressure = 0xD0,
                              kPitchBend = 0xE0, kSystem = 0xF0;

// A status byte has this bit, a data byte not; status & kKindMask is the kind, status &
// kChannelMask the channel.
inline constexpr std::uint8_t kStatusBit = 0x80, kKindMask = 0xF0, kChannelMask = 0x0F;

// The system messages (kSystem is also the start of a SysEx).
inline constexpr std::uint8_t kSysEx = 0xF0, kTimeCode = 0xF1, kSongPosition = 0xF2,
                              kSongSelect = 0xF3, kTuneRequest = 0xF6, kSysExEnd = 0xF7;
// The real-time messages, one byte each; they may come between the bytes of another message.
inline constexpr std::uint8_t kRealtime = 0xF8, kClock = 0xF8, kStart = 0xFA, kContinue = 0xFB,
                              kStop = 0xFC, kActiveSensing = 0xFE, kSystemReset = 0xFF;

// In a Standard MIDI file's variable-length numbers: another byte follows.
inline constexpr std::uint8_t kMoreLengthBytes = 0x80;

// The General MIDI drum channel, counted from 0.
inline constexpr std::int32_t kDrumChannel = 9;

// 1 / 127: a 7-bit value (velocity, pressure) as 0 to 1.
inline constexpr float kPerUnit127 = 0.007874016f;
// 1 / 8192: a pitch bend's offset from its centre as -1 to 1.
inline constexpr float kPerBendUnit = 1.0f / 8192.0f;

}  // namespace quillon::midi
