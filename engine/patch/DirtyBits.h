#pragma once
// A set of small indexes (programs, voices) walked in either direction in time proportional to
// the members it passes, not to its size: reporting one changed value among 128 voices x 128
// programs must not scan 16,384 bits on the audio thread. Resize allocates (GUI thread); the
// rest allocates nothing.

#include <bit>
#include <cstdint>
#include <vector>

namespace quillon {

class DirtyBits {
 public:
  explicit DirtyBits(std::int32_t size = 0) { Resize(size); }

  // Members at or past the new size are dropped.
  void Resize(std::int32_t size);
  std::int32_t Size() const { return size_; }
  // Indexes outside 0..Size()-1 are ignored (never members).
  void Set(std::int32_t index, bool member);
  bool Test(std::int32_t index) const {
    return index >= 0 && index < size_ && (words_[Word(index)] >> Bit(index) & 1u);
  }
  bool Any() const { return count_ > 0; }
  // The lowest member at or above `from`, or -1.
  std::int32_t NextUp(std::int32_t from) const;
  // The highest member below `below`, or -1.
  std::int32_t NextDown(std::int32_t below) const;

 private:
  static std::size_t Word(std::int32_t index) { return static_cast<std::size_t>(index) / 64; }
  static std::uint32_t Bit(std::int32_t index) { return static_cast<std::uint32_t>(index) % 64; }

  std::vector<std::uint64_t> words_;
  std::int32_t size_ = 0;
  std::int32_t count_ = 0;
};

}  // namespace quillon
