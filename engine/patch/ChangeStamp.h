#pragma once
// One order for the changes of values: each change (the host's, a panel edit, a MIDI controller,
// a chunk loaded) takes the next number of its instance's counter when it is made, and every copy
// of a value keeps that number beside it and takes another value only when that one's number is
// not older. Which copy hears of a change first then no longer matters: each ends on the newest.
// A value refined by a copy (rounded to what the type can hold) keeps its change's number.
//
// Numbers are 64-bit and only grow: at a billion changes a second they would last centuries, so
// however long an instance runs, a value held since its first change still yields to the next.
// 0 is no number: an unnumbered value is always taken (what the engine and document do without a
// plug-in to number their changes) and leaves the number held.
//
// Threads: ChangeOrder::Next and StampedValue from any thread, lock-free; the rest is plain.

#include <atomic>
#include <bit>
#include <cstdint>

namespace quillon {

using ChangeStamp = std::uint64_t;
inline constexpr ChangeStamp kNoStamp = 0;

// A value numbered `incoming` may replace one numbered `held`.
inline constexpr bool StampTakes(ChangeStamp held, ChangeStamp incoming) {
  return incoming == kNoStamp || held == kNoStamp || incoming >= held;
}

// The instance's counter. `last` is the number taken before the first (tests start near a limit).
class ChangeOrder {
 public:
  explicit ChangeOrder(ChangeStamp last = kNoStamp) : last_(last) {}
  ChangeStamp Next() { return last_.fetch_add(1, std::memory_order_acq_rel) + 1; }

 private:
  std::atomic<ChangeStamp> last_;
};

// A normalised value with its number, for copies that several threads write and read.
//
// A float and a 64-bit number do not fit one lock-free word, so the number that decides the order
// has a word of its own (stamp_), and the value's word holds the low half of its number beside it.
// An offer first moves stamp_ to its number (a compare-and-swap, refused where a newer one is
// held), then puts its value in the value's word while stamp_ still holds that number: a newer
// offer that overtakes it in between finds the word changed and stops, so the word only ever moves
// towards stamp_. A read takes stamp_ and then the word, and has a value and its number as one
// where the word's half matches; it differs only while an offer is between its two steps, and that
// offer reports its change when done. No step waits for another thread.
class StampedValue {
 public:
  // The newest value stored whole.
  float Value() const { return valueOf(word_.load(std::memory_order_acquire)); }
  // The value and its number, read as one; false while a newer change is being stored.
  bool Load(float& value, ChangeStamp& stamp) const {
    for (int attempt = 0; attempt < 4; ++attempt) {
      const ChangeStamp held = stamp_.load(std::memory_order_acquire);
      const std::uint64_t word = word_.load(std::memory_order_acquire);
      if (halfIn(word) == halfOf(held)) {
        value = valueOf(word);
        stamp = held;
        return true;
      }
    }
    return false;
  }
  // The value stored whole with its own number, completed from the newest number taken (the word
  // was stored under a number no newer, and fewer than 2^32 changes ago). Never waits: while an
  // offer is between its two steps this is the value it is replacing.
  void LoadWhole(float& value, ChangeStamp& stamp) const {
    // The word first: a number no older than the word's is then held.
    const std::uint64_t word = word_.load(std::memory_order_acquire);
    const ChangeStamp held = stamp_.load(std::memory_order_acquire);
    ChangeStamp high = held & ~ChangeStamp{0xFFFFFFFF};
    if (halfIn(word) > halfOf(held)) high -= ChangeStamp{1} << 32;
    value = valueOf(word);
    stamp = high | halfIn(word);
  }
  // Takes the value unless the one held is newer; true when it took it (`changed`: and it differs
  // from what was held).
  bool Offer(float value, ChangeStamp stamp, bool* changed = nullptr) {
    if (changed != nullptr) *changed = false;
    ChangeStamp held = stamp_.load(std::memory_order_acquire);
    if (stamp != kNoStamp) {
      while (held != stamp) {
        if (!StampTakes(held, stamp)) return false;
        if (stamp_.compare_exchange_weak(held, stamp, std::memory_order_acq_rel)) break;
      }
      held = stamp;
    }
    const std::uint64_t offered = wordOf(value, held);
    std::uint64_t word = word_.load(std::memory_order_acquire);
    do {
      // Overtaken: the newer offer stores its own value.
      if (stamp_.load(std::memory_order_acquire) != held) return false;
      if (word == offered) return true;  // the same change offered again
    } while (!word_.compare_exchange_weak(word, offered, std::memory_order_acq_rel));
    if (changed != nullptr) *changed = true;
    return true;
  }

 private:
  static std::uint32_t halfOf(ChangeStamp stamp) { return static_cast<std::uint32_t>(stamp); }
  static std::uint64_t wordOf(float value, ChangeStamp stamp) {
    return (std::uint64_t{halfOf(stamp)} << 32) | std::bit_cast<std::uint32_t>(value);
  }
  static float valueOf(std::uint64_t word) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(word));
  }
  static std::uint32_t halfIn(std::uint64_t word) { return static_cast<std::uint32_t>(word >> 32); }

  std::atomic<ChangeStamp> stamp_{kNoStamp};
  std::atomic<std::uint64_t> word_{0};
};

}  // namespace quillon
