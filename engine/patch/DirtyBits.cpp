#include "engine/patch/DirtyBits.h"

#include <algorithm>

namespace quillon {

void DirtyBits::Resize(std::int32_t size) {
  size = std::max(size, 0);
  // Dropped members are cleared before the size shrinks, which keeps count_ right and leaves no
  // stray bits in the last word kept. Going from 70 to 66 keeps both words, and a bit left at 68
  // would be found by NextUp.
  for (std::int32_t i = size; i < size_; ++i) Set(i, false);
  size_ = size;
  words_.resize((static_cast<std::size_t>(size) + 63) / 64, 0);
}

void DirtyBits::Set(std::int32_t index, bool member) {
  if (index < 0 || index >= size_ || Test(index) == member) return;
  // Test has shown that the bit differs, so flipping it sets or clears it, and count_ moves by
  // exactly one.
  words_[Word(index)] ^= std::uint64_t{1} << Bit(index);
  count_ += member ? 1 : -1;
}

std::int32_t DirtyBits::NextUp(std::int32_t from) const {
  if (count_ == 0 || from >= size_) return -1;
  from = std::max(from, 0);
  std::size_t w = Word(from);
  std::uint64_t bits = words_[w] & (~std::uint64_t{0} << Bit(from));
  while (bits == 0) {
    if (++w == words_.size()) return -1;
    bits = words_[w];
  }
  return static_cast<std::int32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
}

std::int32_t DirtyBits::NextDown(std::int32_t below) const {
  below = std::min(below, size_);
  if (count_ == 0 || below <= 0) return -1;
  const std::int32_t last = below - 1;
  std::size_t w = Word(last);
  // Keeps the bits up to `last`: for 69, bit 5 of word 1, the mask is shifted by 58 and leaves
  // bits 0 to 5.
  std::uint64_t bits = words_[w] & (~std::uint64_t{0} >> (63 - Bit(last)));
  while (bits == 0) {
    if (w-- == 0) return -1;
    bits = words_[w];
  }
  return static_cast<std::int32_t>(w * 64 + 63 - static_cast<std::size_t>(std::countl_zero(bits)));
}

}  // namespace quillon
