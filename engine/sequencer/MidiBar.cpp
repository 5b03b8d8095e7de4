/*
 * Fills a bar up to its fixed capacity and plays it back by counting ticks between events.
 */
#include "engine/sequencer/MidiBar.h"

namespace quillon {

bool MidiBar::Append(std::int32_t delay, std::uint32_t message) {
  if (events_.size() >= kCapacity) return false;
  events_.push_back({delay, 0, message});
  return true;
}

void MidiBar::Clear() {
  events_.clear();
  length = 0;
  pattern = kNoPattern;
}

bool MidiBarCursor::TakeDue(std::uint32_t& message) {
  if (!HasNext()) return false;
  const MidiEvent& event = bar_->At(next_);
  // With delay 2, two calls count and answer false and the third delivers. Delay 0 delivers at
  // once, so the notes of a chord leave in one tick.
  if (event.delay != count_) {
    ++count_;
    return false;
  }
  message = event.message;
  ++next_;
  count_ = 0;
  return true;
}

}  // namespace quillon
