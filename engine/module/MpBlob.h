#pragma once
// The blob value of patch parameters and pins: a byte count and owned bytes.
// Not thread-safe; each owner keeps its own copy.

#include <cstdint>
#include <cstring>
#include <vector>

namespace quillon {

class MpBlob {
 public:
  MpBlob() = default;
  MpBlob(const void* data, std::int32_t size) { Assign(data, size); }

  // Copies `size` bytes; the storage is reallocated only when the size changes.
  void Assign(const void* data, std::int32_t size) {
    const auto n = static_cast<std::size_t>(size < 0 ? 0 : size);
    if (bytes_.size() != n) bytes_.assign(n, 0);
    if (n) std::memcpy(bytes_.data(), data, n);
  }

  std::int32_t GetSize() const { return static_cast<std::int32_t>(bytes_.size()); }
  const std::uint8_t* GetData() const { return bytes_.data(); }
  std::uint8_t* GetData() { return bytes_.data(); }

  bool operator==(const MpBlob& other) const { return bytes_ == other.bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace quillon
