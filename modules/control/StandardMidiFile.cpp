/*
 * Writes and measures the bytes of a one-track MIDI file. EncodeSmfEvent turns a channel message
 * into a delta time, a full status byte and its data; SmfEventBytes finds the length of one such
 * event at the front of a buffer, and SmfEventTally counts them in a stream. Reading covers just
 * what is written here, plus the end of track: an event without its own status byte, or another
 * meta event, gives a length of 0.
 */
#include "modules/control/StandardMidiFile.h"

#include "engine/midi/MidiStatus.h"

namespace quillon {
namespace {

// The data bytes of a channel message of `kind` (its status & kKindMask).
std::size_t DataBytes(std::uint8_t kind) {
  return kind == midi::kProgramChange || kind == midi::kChannelPressure ? 1 : 2;
}

void PutBigEndian32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

}  // namespace

std::array<std::uint8_t, kSmfHeaderBytes> SmfHeaders(std::uint32_t trackLength) {
  std::array<std::uint8_t, kSmfHeaderBytes> bytes = {'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                                     0,   0,   1,   0xE7, 0x28, 'M', 'T', 'r', 'k'};
  // The length goes right after "MTrk", at offsets 18 to 21.
  PutBigEndian32(bytes.data() + 18, trackLength);
  return bytes;
}

std::int32_t WriteVariableLength(std::uint32_t value, std::uint8_t* out) {
  // Seven bits go in each byte, highest group first: 200 becomes 0x81 0x48, and 0 still takes one
  // byte. Five groups hold any 32-bit value, and the limit also keeps the shift below 32.
  std::int32_t groups = 1;
  while (groups < 5 && (value >> (7 * groups)) != 0) ++groups;
  for (std::int32_t i = 0; i < groups; ++i) {
    const auto bits = static_cast<std::uint8_t>((value >> (7 * (groups - 1 - i))) & 0x7F);
    out[i] = i + 1 < groups ? static_cast<std::uint8_t>(bits | midi::kMoreLengthBytes) : bits;
  }
  return groups;
}

std::int32_t EncodeSmfEvent(std::uint32_t deltaMs, std::span<const std::uint8_t> message,
                            std::uint8_t* out) {
  // Every check comes before the first write, so a refused message returns 0 and leaves `out`
  // untouched.
  if (message.empty() || message[0] < midi::kStatusBit) return 0;
  std::uint8_t status = message[0];
  const std::uint8_t kind = status & midi::kKindMask;
  if (kind == midi::kSystem) return 0;
  const std::size_t dataBytes = DataBytes(kind);
  if (message.size() < 1 + dataBytes) return 0;
  for (std::size_t i = 1; i <= dataBytes; ++i)
    if (message[i] >= midi::kStatusBit) return 0;
  if (kind == midi::kNoteOn && message[2] == 0)
    status = static_cast<std::uint8_t>(midi::kNoteOff | (status & 0x0F));
  // `out` needs room for 8 bytes: up to five of delta, the status and two of data.
  std::int32_t n = WriteVariableLength(deltaMs, out);
  out[n++] = status;
  for (std::size_t i = 1; i <= dataBytes; ++i) out[n++] = message[i];
  return n;
}

std::size_t SmfEventBytes(std::span<const std::uint8_t> track) {
  std::size_t at = 0;
  std::int32_t groups = 0;
  while (at < track.size() && groups < 5 && (track[at] & midi::kMoreLengthBytes)) ++at, ++groups;
  if (at >= track.size() || groups == 5) return 0;
  ++at;  // the delta's last byte
  // Tested before the system check below, which would refuse the 0xFF.
  if (at + 3 <= track.size() && track[at] == 0xFF && track[at + 1] == 0x2F && track[at + 2] == 0)
    return at + 3;
  if (at >= track.size() || track[at] < midi::kStatusBit ||
      (track[at] & midi::kKindMask) == midi::kSystem)
    return 0;
  const std::uint8_t kind = track[at] & midi::kKindMask;
  const std::size_t dataBytes = DataBytes(kind);
  for (std::size_t i = 1; i <= dataBytes; ++i)
    if (at + i >= track.size() || track[at + i] >= midi::kStatusBit) return 0;
  // For 0x81 0x48 0x90 0x3C 0x40 the status is at 2, which gives 2 + 1 + 2 = 5.
  return at + 1 + dataBytes;
}

bool SmfIsEndOfTrack(std::span<const std::uint8_t> event) {
  return event.size() >= 3 && event[event.size() - 3] == 0xFF && event[event.size() - 2] == 0x2F &&
         event[event.size() - 1] == 0;
}

std::size_t SmfWholeEventBytes(std::span<const std::uint8_t> track) {
  std::size_t whole = 0;
  // A cut-off or unknown event measures 0 and ends the loop, so it is left out of the total.
  while (const std::size_t n = SmfEventBytes(track.subspan(whole))) {
    whole += n;
    if (SmfIsEndOfTrack(track.subspan(whole - n, n))) break;
  }
  return whole;
}

// Keeps its place between calls, so an event may be split anywhere. The bytes are not checked:
// they must be whole channel events in sequence, starting at a delta.
void SmfEventTally::Add(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    if (state_ == kInDelta) {
      delta_ = delta_ << 7 | (b & 0x7Fu);
      if ((b & midi::kMoreLengthBytes) == 0) state_ = kAtStatus;
    } else if (state_ == kAtStatus) {
      // From here state_ is the number of data bytes still due, 1 or 2, so the named states need
      // other values.
      state_ = static_cast<int>(DataBytes(static_cast<std::uint8_t>(b & midi::kKindMask)));
    } else if (--state_ == 0) {
      // Count and time move only with the last data byte, so an unfinished event adds nothing yet.
      ++events_;
      ms_ += delta_;
      delta_ = 0;
      state_ = kInDelta;
    }
  }
}

}  // namespace quillon
