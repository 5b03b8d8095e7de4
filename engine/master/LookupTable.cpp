/*
 * Holds a 32-byte aligned table of floats or raw 32-bit words that several threads may share. One
 * thread wins the claim and fills it, while the others poll until it is readable, claimable again
 * or the wait runs out.
 */
#include "engine/master/LookupTable.h"

#include <cstring>
#include <new>
#include <thread>

namespace quillon {
namespace {
constexpr std::align_val_t kTableAlignment{32};

void freeData(float* data) {
  if (data) ::operator delete[](data, kTableAlignment);
}
}  // namespace

LookupTable::~LookupTable() { freeData(data_); }

void LookupTable::SetSize(std::int32_t count) {
  freeData(data_);
  data_ = nullptr;
  if (count < 0) return;
  const auto bytes = static_cast<std::size_t>(count) * sizeof(float);
  // A zero count still allocates one float, so null data means a negative count or a failed
  // allocation.
  data_ = static_cast<float*>(
      ::operator new[](bytes ? bytes : sizeof(float), kTableAlignment, std::nothrow));
  if (data_) size_ = count;
}

void LookupTable::SetValue(std::int32_t index, float value) {
  // Flushes near-zero values, which could otherwise become slow denormals in later arithmetic.
  const bool tiny = value > -1e-20f && value < 1e-20f;
  data_[index] = tiny ? 0.0f : value;
}

void LookupTable::SetRawValue(std::int32_t index, std::int32_t word) {
  // Copies the bits unchanged, with no conversion to float.
  std::memcpy(&data_[index], &word, sizeof word);
}

std::int32_t LookupTable::GetRawValue(std::int32_t index) const {
  std::int32_t word;
  std::memcpy(&word, &data_[index], sizeof word);
  return word;
}

bool LookupTable::ClaimFill() {
  int expected = kEmpty;
  return state_.compare_exchange_strong(expected, kFilling, std::memory_order_acq_rel);
}

LookupTable::Claim LookupTable::ClaimOrWait() {
  const auto deadline = std::chrono::steady_clock::now() + kFillWait;
  for (;;) {
    if (ClaimFill()) return kFill;  // also when a failed filler gave its claim back
    if (IsInitialised()) return kReadable;
    // Checked last, so even an expired wait has tried both outcomes once.
    if (std::chrono::steady_clock::now() >= deadline) return kFailed;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace quillon
