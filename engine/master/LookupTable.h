#pragma once
// Named tables of 32-bit values that modules share through the audio master, within one plug-in
// instance or across all instances of the process. A table is empty, being filled or ready: the
// one user whose ClaimFill succeeds fills it and then marks it ready (SetInitialised); every other
// user waits until it is ready before reading. Two instances may open modules on two threads at
// once. Filling happens when modules open (engine stopped); reading also on the audio thread.
// Index arguments are not checked. Modules hold their tables through SharedTable (SharedTable.h),
// which claims, fills and falls back in one place.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace quillon {

class LookupTable {
 public:
  static constexpr std::chrono::seconds kFillWait{5};

  LookupTable() = default;
  virtual ~LookupTable();
  LookupTable(const LookupTable&) = delete;
  LookupTable& operator=(const LookupTable&) = delete;

  // Frees the old data and allocates `count` values aligned to 32 bytes. The size changes only
  // when the allocation succeeded, so a failure shows as a size other than the one asked for.
  void SetSize(std::int32_t count);
  std::int32_t GetSize() const { return size_; }

  // Any thread. True for the one caller that moves the table from empty to being filled: it
  // must fill the table and then call SetInitialised.
  bool ClaimFill();
  // The filler, after the fill: readers may now read.
  void SetInitialised() { state_.store(kReady, std::memory_order_release); }
  // The filler whose fill failed: the table is empty again, for the next user to claim.
  void ReleaseClaim() { state_.store(kEmpty, std::memory_order_release); }
  bool IsInitialised() const { return state_.load(std::memory_order_acquire) == kReady; }
  // Claims the fill or waits for another user's, at most kFillWait: kFill when the caller must
  // fill, kReadable when it may read, kFailed when the other filler did not finish in time. A
  // claim given back while waiting is taken. Not from the audio thread.
  enum Claim { kFill, kReadable, kFailed };
  Claim ClaimOrWait();

  // Values strictly between -1e-20 and 1e-20 other than 0 are stored as 0: no denormals.
  void SetValue(std::int32_t index, float value);
  float GetValue(std::int32_t index) const { return data_[index]; }
  void SetRawValue(std::int32_t index, std::int32_t word);
  std::int32_t GetRawValue(std::int32_t index) const;

  float* FloatData() { return data_; }
  const float* FloatData() const { return data_; }

 private:
  static constexpr int kEmpty = 0, kFilling = 1, kReady = 2;
  std::atomic<int> state_{kEmpty};
  float* data_ = nullptr;
  std::int32_t size_ = 0;
};

// A table of floats.
class ULookup : public LookupTable {};
// A table of integers.
class ULookup_Integer : public LookupTable {};

}  // namespace quillon
