#pragma once
// One bar of a pattern sequencer as timed MIDI events, and a play position in it. An event's
// delay counts ticks (24 per quarter note) since the event before it (the first: since the bar
// start); its message is packed status first: status in bits 0-7, data 1 in bits 8-15, data 2 in
// bits 16-23. A bar holds at most kCapacity events, reserved when it is made, so that filling it
// on the audio thread never allocates.
//
// Threads: made on the GUI thread; filled and played on the audio thread.

#include <cstdint>
#include <vector>

namespace quillon {

struct MidiEvent {
  std::int32_t delay = 0;
  std::int32_t reserved = 0;
  std::uint32_t message = 0;
};

// Packs a short message status first.
constexpr std::uint32_t PackMidi(std::uint32_t status, std::uint32_t data1, std::uint32_t data2) {
  return (status & 0xFF) | (data1 & 0xFF) << 8 | (data2 & 0xFF) << 16;
}

class MidiBar {
 public:
  // A drum pattern at most: 32 steps of 16 drum rows, each a note-on and a note-off.
  static constexpr std::size_t kCapacity = 1024;
  static constexpr std::int32_t kNoPattern = -99;

  MidiBar() { events_.reserve(kCapacity); }

  // False, and nothing added, when the bar is full.
  bool Append(std::int32_t delay, std::uint32_t message);
  // Empties the bar: no events, length 0, no pattern.
  void Clear();

  bool IsEmpty() const { return events_.empty(); }
  std::size_t Size() const { return events_.size(); }
  const MidiEvent& At(std::size_t i) const { return events_[i]; }

  std::int64_t length = 0;
  std::int32_t pattern = kNoPattern;

 private:
  std::vector<MidiEvent> events_;
};

// Where a bar is being played: the next event and the ticks counted since the last one.
class MidiBarCursor {
 public:
  void Clear() { *this = MidiBarCursor{}; }
  void Start(const MidiBar& bar) {
    bar_ = &bar;
    next_ = 0;
    count_ = 0;
  }
  bool HasNext() const { return bar_ && next_ < bar_->Size(); }
  // One step of a tick: the next event's message when its delay has passed (the cursor moves on
  // and the caller asks again in the same tick); otherwise the tick is counted and false returned.
  bool TakeDue(std::uint32_t& message);

 private:
  const MidiBar* bar_ = nullptr;
  std::size_t next_ = 0;
  std::int64_t count_ = 0;
};

}  // namespace quillon
