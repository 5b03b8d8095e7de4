#pragma once
// Named tables of 32-bit values that modules share through the audio master, within one plug-in
// instance or across all instances of the process. The first user fills a table and marks it
// initialised; later users only read it. Filling happens when modules open (GUI thread, engine
// stopped); reading on the audio thread. Index arguments are not checked.

#include <atomic>
#include <cstdint>
#include <string>

namespace quillon {

class ug_base;

class LookupTable {
 public:
  LookupTable() = default;
  virtual ~LookupTable();
  LookupTable(const LookupTable&) = delete;
  LookupTable& operator=(const LookupTable&) = delete;

  // Frees the old data and allocates `count` values aligned to 32 bytes. The size changes only
  // when the allocation succeeded, so a failure shows as a size other than the one asked for.
  void SetSize(std::int32_t count);
  std::int32_t GetSize() const { return size_; }

  bool IsInitialised() const { return initialised_.load(std::memory_order_acquire); }
  void SetInitialised() { initialised_.store(true, std::memory_order_release); }

  // Values strictly between -1e-20 and 1e-20 other than 0 are stored as 0: no denormals.
  void SetValue(std::int32_t index, float value);
  float GetValue(std::int32_t index) const { return data_[index]; }
  void SetRawValue(std::int32_t index, std::int32_t word);
  std::int32_t GetRawValue(std::int32_t index) const;

  float* FloatData() { return data_; }
  const float* FloatData() const { return data_; }

 private:
  std::atomic<bool> initialised_{false};
  float* data_ = nullptr;
  std::int32_t size_ = 0;
};

// A table of floats.
class ULookup : public LookupTable {};
// A table of integers.
class ULookup_Integer : public LookupTable {};

// A module's reference to a shared table of 517 floats per name and sample rate.
class SharedLookupRef {
 public:
  static constexpr std::int32_t kEntries = 517;
  static constexpr std::int32_t kNoRate = -99;

  // Asks the module for the table (created if absent, shared by all instances). True when this
  // caller is the first user and must fill it now; the table is marked initialised either way.
  // False when another user filled it already, or when no table could be made (table stays null).
  bool Allocate(ug_base& module, const std::u16string& name, std::int32_t sampleRate);

  LookupTable* table = nullptr;
  std::int32_t rate = kNoRate;
};

}  // namespace quillon
