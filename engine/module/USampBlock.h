#pragma once
// The sample buffer of one audio output: one internal block of floats, 32-byte aligned, zeroed,
// with 8 spare floats after the block so vector code may run up to 8 samples past its end.
// Made while the graph is built (GUI thread).

#include <cstdint>

namespace quillon {

class USampBlock {
 public:
  static constexpr std::int32_t kSpareFloats = 8;

  // Use Make: a block whose allocation failed is not made.
  static USampBlock* Make(std::int32_t blockLength);
  virtual ~USampBlock();
  USampBlock(const USampBlock&) = delete;
  USampBlock& operator=(const USampBlock&) = delete;

  float* Data() { return data_; }
  const float* Data() const { return data_; }
  std::int32_t Length() const { return length_; }

 private:
  USampBlock(float* data, std::int32_t length) : data_(data), length_(length) {}

  float* data_;
  std::int32_t length_;
};

}  // namespace quillon
