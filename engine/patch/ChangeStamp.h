#pragma once
// One order for the changes of values: each change (the host's, a panel edit, a MIDI controller,
// a chunk loaded) takes the next number of its instance's counter when it is made, and every copy
// of a value keeps that number beside it and takes another value only when that one's number is
// not older. Which copy hears of a change first then no longer matters: each ends on the newest.
// A value refined by a copy (rounded to what the type can hold) keeps its change's number.
//
// Numbers compare in 32-bit serial order, so a copy can be overtaken only by a change made within
// 2^31 changes of its own. 0 is no number: an unnumbered value is always taken (what the engine
// and document do without a plug-in to number their changes) and leaves the number held.
//
// Threads: ChangeOrder::Next and StampedValue from any thread, lock-free; the rest is plain.

#include <atomic>
#include <bit>
#include <cstdint>

namespace quillon {

using ChangeStamp = std::uint32_t;
inline constexpr ChangeStamp kNoStamp = 0;

// A value numbered `incoming` may replace one numbered `held`.
inline constexpr bool StampTakes(ChangeStamp held, ChangeStamp incoming) {
  return incoming == kNoStamp || held == kNoStamp ||
         static_cast<std::int32_t>(incoming - held) >= 0;
}

// The instance's counter.
class ChangeOrder {
 public:
  ChangeStamp Next() {
    ChangeStamp stamp = kNoStamp;
    while (stamp == kNoStamp) stamp = last_.fetch_add(1, std::memory_order_acq_rel) + 1;
    return stamp;
  }

 private:
  std::atomic<ChangeStamp> last_{kNoStamp};
};

// A normalised value with its number, for copies that several threads write and read.
class StampedValue {
 public:
  float Value() const { return valueOf(word_.load(std::memory_order_acquire)); }
  ChangeStamp Stamp() const { return stampOf(word_.load(std::memory_order_acquire)); }
  // Takes the value unless the one held is newer; true when it took it (`changed`: and it differs
  // from what was held).
  bool Offer(float value, ChangeStamp stamp, bool* changed = nullptr) {
    std::uint64_t held = word_.load(std::memory_order_acquire);
    std::uint64_t offered = 0;
    do {
      if (!StampTakes(stampOf(held), stamp)) return false;
      offered = wordOf(value, stamp == kNoStamp ? stampOf(held) : stamp);
      if (offered == held) break;  // the same change offered again
    } while (!word_.compare_exchange_weak(held, offered, std::memory_order_acq_rel));
    if (changed != nullptr) *changed = offered != held;
    return true;
  }

 private:
  static std::uint64_t wordOf(float value, ChangeStamp stamp) {
    return (std::uint64_t{stamp} << 32) | std::bit_cast<std::uint32_t>(value);
  }
  static float valueOf(std::uint64_t word) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(word));
  }
  static ChangeStamp stampOf(std::uint64_t word) { return static_cast<ChangeStamp>(word >> 32); }

  std::atomic<std::uint64_t> word_{0};
};

}  // namespace quillon
