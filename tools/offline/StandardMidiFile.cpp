/*
 * Decodes a MIDI file in two passes. ReadTrack turns the delta times of one track into absolute
 * ticks and adds its events and tempo changes to containers shared by the tracks;
 * ReadStandardMidiFile then sorts the events and walks them together with the tempo map to turn
 * ticks into frames. Bytes are read through Reader, whose bounds checks throw Damaged; the outer
 * function catches it and returns null with the reason, so a partial result does not get out.
 */
#include "tools/offline/StandardMidiFile.h"
#include "engine/midi/MidiStatus.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace quillon::tools {
namespace {

constexpr double kDefaultMicrosecondsPerQuarter = 500000.0;
// Frames are counted in 64 bits: 2^63, exactly representable, is the first frame that is not.
constexpr double kFrameLimit = 9223372036854775808.0;

// Carries the reason for a refusal up to ReadStandardMidiFile. Only this type is caught there, so
// other exceptions, such as a failed allocation, reach the caller.
class Damaged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A forward cursor over bytes it does not own. The spans Take returns point into the same memory,
// which has to outlive them; a Reader built on such a span cannot read past its chunk.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool AtEnd() const { return at_ >= bytes_.size(); }
  std::uint8_t Byte() {
    if (AtEnd()) throw Damaged("the file ends inside an event");
    return bytes_[at_++];
  }
  std::uint32_t BigEndian(int count) {
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = (v << 8) | Byte();
    return v;
  }
  // At most 4 bytes, as the format allows.
  std::uint32_t Number() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t b = Byte();
      // Seven bits come from each byte, highest group first, and the top bit says that another
      // follows: 81 48 gives (1 << 7) | 0x48 = 200.
      v = (v << 7) | (b & 0x7F);
      if ((b & midi::kMoreLengthBytes) == 0) return v;
    }
    throw Damaged("a variable-length number is longer than 4 bytes");
  }
  std::span<const std::uint8_t> Take(std::uint32_t count) {
    // Compared with what is left rather than by adding to `at_`, so a huge length cannot wrap
    // around. `at_` does not pass the end, so the subtraction cannot wrap either.
    if (count > bytes_.size() - at_) throw Damaged("a length runs past the end of its chunk");
    const auto taken = bytes_.subspan(at_, count);
    at_ += count;
    return taken;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

struct TickEvent {
  std::uint64_t tick;
  std::size_t order;
  std::vector<std::uint8_t> bytes;
};

std::size_t DataBytesFor(std::uint8_t status) {
  const std::uint8_t kind = status & midi::kKindMask;
  return kind == midi::kProgramChange || kind == midi::kChannelPressure ? 1 : 2;
}

// Ticks restart at 0 for each track. Reading stops at the end-of-track event even if bytes follow
// it in the chunk.
void ReadTrack(std::span<const std::uint8_t> track, std::vector<TickEvent>& events,
               std::map<std::uint64_t, double>& tempos) {
  Reader in(track);
  std::uint64_t tick = 0;
  // The status that later events may omit; 0 means that none is in force.
  std::uint8_t running = 0;
  while (!in.AtEnd()) {
    tick += in.Number();
    std::uint8_t status = in.Byte();
    std::vector<std::uint8_t> message;
    if (status == 0xFF) {
      const std::uint8_t type = in.Byte();
      const auto data = in.Take(in.Number());
      // Three bytes, highest first, give microseconds per quarter note: 07 A1 20 is 500000. A
      // second tempo on the same tick replaces the first, including one from an earlier track.
      if (type == 0x51 && data.size() == 3)
        tempos[tick] = (data[0] << 16) | (data[1] << 8) | data[2];
      if (type == 0x2F) return;
      continue;
    }
    if (status == midi::kSysEx || status == midi::kSysExEnd) {
      const auto data = in.Take(in.Number());
      // The file puts the length between F0 and the data, so F0 is put back in front here. The
      // bytes of an F7 event are passed on as they are, with no status added.
      if (status == midi::kSysEx) message.push_back(midi::kSysEx);
      message.insert(message.end(), data.begin(), data.end());
      running = 0;
    } else {
      // Running status: the byte just read is already the first data byte. After 90 3C 64, an
      // event holding only 3E 64 becomes 90 3E 64.
      if (status < midi::kStatusBit) {
        if (running == 0) throw Damaged("data bytes without a status byte");
        message.push_back(running);
        message.push_back(status);
        if (DataBytesFor(running) == 2) message.push_back(in.Byte());
      } else {
        running = status;
        message.push_back(status);
        for (std::size_t i = 0; i < DataBytesFor(status); ++i) message.push_back(in.Byte());
      }
      if (std::any_of(message.begin() + 1, message.end(), [](std::uint8_t b) { return b > 0x7F; }))
        throw Damaged("a data byte has its top bit set");
    }
    // An F7 event of length 0 leaves nothing to send, but its delta time has already been added to
    // `tick`.
    if (!message.empty()) events.push_back({tick, events.size(), std::move(message)});
  }
}

}  // namespace

std::optional<std::vector<TimedMessage>> ReadStandardMidiFile(std::span<const std::uint8_t> file,
                                                              double sampleRate,
                                                              std::string& error) {
  try {
    Reader in(file);
    const auto id = in.Take(4);
    if (!std::equal(id.begin(), id.end(), "MThd"))
      throw Damaged("not a Standard MIDI File (no MThd)");
    const std::uint32_t headerLength = in.BigEndian(4);
    if (headerLength < 6) throw Damaged("the header chunk is too short");
    // The header is read through its own Reader, so extra bytes in a longer header are skipped and
    // `in` already stands at the first chunk after it.
    Reader header(in.Take(headerLength));
    const std::uint32_t format = header.BigEndian(2);
    const std::uint32_t tracks = header.BigEndian(2);
    const std::uint32_t division = header.BigEndian(2);
    if (format > 1)
      throw Damaged("format " + std::to_string(format) + " is not read (0 and 1 are)");
    if (division == 0) throw Damaged("the time division is 0");
    std::vector<TickEvent> events;
    std::map<std::uint64_t, double> tempos;
    for (std::uint32_t t = 0; t < tracks; ++t) {
      if (in.AtEnd()) throw Damaged("the file has fewer tracks than its header says");
      const auto chunk = in.Take(4);
      const auto body = in.Take(in.BigEndian(4));
      if (std::equal(chunk.begin(), chunk.end(), "MTrk")) ReadTrack(body, events, tempos);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
    // Seconds per tick: from the tempo for ticks per quarter, fixed for SMPTE frames.
    const bool smpte = (division & 0x8000) != 0;
    // The high byte holds the frame rate as a negative two's complement number and the low byte
    // the ticks per frame: E7 28 is 25 frames of 40 ticks, so 1 ms a tick. A low byte of 0 makes
    // this infinite, and the check below throws before it is used.
    const double smpteSecondsPerTick = smpte ? 1.0 / (static_cast<double>(256 - (division >> 8)) *
                                                      static_cast<double>(division & 0xFF))
                                             : 0.0;
    if (smpte && (division & 0xFF) == 0) throw Damaged("the SMPTE division has 0 ticks per frame");
    std::vector<TimedMessage> out;
    out.reserve(events.size());
    double seconds = 0.0;
    std::uint64_t lastTick = 0;
    double perQuarter = kDefaultMicrosecondsPerQuarter;
    auto tempo = tempos.begin();
    for (TickEvent& e : events) {
      // Walk the tempo changes up to the event.
      while (tempo != tempos.end() && tempo->first <= e.tick) {
        seconds += smpte ? (tempo->first - lastTick) * smpteSecondsPerTick
                         : (tempo->first - lastTick) * perQuarter / 1e6 / division;
        lastTick = tempo->first;
        perQuarter = tempo->second;
        ++tempo;
      }
      seconds += smpte ? (e.tick - lastTick) * smpteSecondsPerTick
                       : (e.tick - lastTick) * perQuarter / 1e6 / division;
      lastTick = e.tick;
      const double frame = std::round(seconds * sampleRate);
      // Checked before the cast, because converting a double that does not fit into an integer is
      // undefined. The negated form refuses NaN as well.
      if (!(frame < kFrameLimit))
        throw Damaged("an event lies later than any frame can be counted");
      out.push_back({static_cast<std::int64_t>(frame), std::move(e.bytes)});
    }
    return out;
  } catch (const Damaged& damaged) {
    error = damaged.what();
    return std::nullopt;
  }
}

}  // namespace quillon::tools
