#pragma once
// The bytes of the "MIDI Recorder"'s Standard MIDI File: format 0, one track, SMPTE division
// 0xE7 0x28 (25 frames of 40 ticks: one tick per millisecond), every event with its own status
// byte. Pure functions and a tally of one thread's use; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon {

// "MThd" chunk (14 bytes) and "MTrk" chunk header (8 bytes).
inline constexpr std::int32_t kSmfHeaderBytes = 22;
// Longest event: a 5-byte delta, status and two data bytes.
inline constexpr std::int32_t kSmfMaxEventBytes = 8;
// Delta 0, meta event 0x2F (end of track), length 0.
inline constexpr std::array<std::uint8_t, 4> kSmfEndOfTrack = {0x00, 0xFF, 0x2F, 0x00};

// Both headers, the track length (bytes after them) big-endian.
std::array<std::uint8_t, kSmfHeaderBytes> SmfHeaders(std::uint32_t trackLength);

// Writes `value` as a variable-length quantity (7 bits a byte, most significant first, 0x80 on
// every byte but the last) and answers the bytes written (1 to 5).
std::int32_t WriteVariableLength(std::uint32_t value, std::uint8_t* out);

// The length of the whole event at the start of `track` as EncodeSmfEvent writes it, or an end
// of track; 0 when none is whole there.
std::size_t SmfEventBytes(std::span<const std::uint8_t> track);
// True when `event` (one whole event) is an end of track.
bool SmfIsEndOfTrack(std::span<const std::uint8_t> event);

// The bytes of `track` that hold whole events as EncodeSmfEvent writes them, from its start to
// the first byte that does not continue one (an end of track included).
std::size_t SmfWholeEventBytes(std::span<const std::uint8_t> track);

// The events of a track as EncodeSmfEvent writes them, counted as their bytes come, in pieces of
// any size: how many are whole, and the milliseconds their deltas add up to.
class SmfEventTally {
 public:
  void Add(std::span<const std::uint8_t> bytes);
  std::int64_t Events() const { return events_; }
  std::int64_t Milliseconds() const { return ms_; }

 private:
  static constexpr int kInDelta = -2, kAtStatus = -1;
  int state_ = kInDelta;  // else the data bytes left of the event
  std::uint32_t delta_ = 0;
  std::int64_t events_ = 0, ms_ = 0;
};

// The event for a MIDI message `deltaMs` after the previous one, into `out` (kSmfMaxEventBytes);
// answers its length, or 0 for a message a track does not record: a system message (0xF0 and
// up), one without a status byte, one shorter than its status needs or with a data byte of 0x80
// or more. A note-on of velocity 0 is written as a note-off; program change and channel pressure
// take one data byte, the others two; the channel stays.
std::int32_t EncodeSmfEvent(std::uint32_t deltaMs, std::span<const std::uint8_t> message,
                            std::uint8_t* out);

}  // namespace quillon
