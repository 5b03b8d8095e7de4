#pragma once
// The blob value of patch parameters and pins (the module SDK's blob): a byte count and owned
// bytes. Assigning reallocates only when the size changes. Resize keeps the buffer when it
// shrinks (the bytes stay) and, as the SDK's blob does, replaces it with a new zeroed one when it
// grows: the old contents are lost. Not thread-safe; each owner keeps its own copy.

#include <cstdint>
#include <cstring>
#include <memory>

namespace quillon {

class MpBlob {
 public:
  MpBlob() = default;
  MpBlob(const void* data, std::int32_t size) { Assign(data, size); }
  MpBlob(const MpBlob& other) { Assign(other.GetData(), other.GetSize()); }
  MpBlob(MpBlob&& other) noexcept : size_(other.size_), bytes_(std::move(other.bytes_)) {
    other.size_ = 0;
  }
  MpBlob& operator=(const MpBlob& other) {
    if (this != &other) Assign(other.GetData(), other.GetSize());
    return *this;
  }
  MpBlob& operator=(MpBlob&& other) noexcept {
    size_ = other.size_;
    bytes_ = std::move(other.bytes_);
    other.size_ = 0;
    return *this;
  }

  // Copies `size` bytes (none when size < 1).
  void Assign(const void* data, std::int32_t size) {
    const std::int32_t n = size < 0 ? 0 : size;
    if (n != size_) Reallocate(n);
    if (n > 0) std::memmove(bytes_.get(), data, static_cast<std::size_t>(n));
  }
  // Shrinking keeps the buffer and its bytes; growing replaces it (see above).
  void Resize(std::int32_t size) {
    const std::int32_t n = size < 0 ? 0 : size;
    if (n > size_) Reallocate(n);
    size_ = n;
  }

  std::int32_t GetSize() const { return size_; }
  const std::uint8_t* GetData() const { return size_ > 0 ? bytes_.get() : nullptr; }
  std::uint8_t* GetData() { return size_ > 0 ? bytes_.get() : nullptr; }

  bool Equals(const void* data, std::int32_t size) const {
    const std::int32_t n = size < 0 ? 0 : size;
    return n == size_ &&
           (n == 0 || std::memcmp(bytes_.get(), data, static_cast<std::size_t>(n)) == 0);
  }
  bool operator==(const MpBlob& other) const { return Equals(other.GetData(), other.GetSize()); }

 private:
  void Reallocate(std::int32_t size) {
    bytes_.reset(size > 0 ? new std::uint8_t[static_cast<std::size_t>(size)]() : nullptr);
    size_ = size;
  }

  std::int32_t size_ = 0;
  std::unique_ptr<std::uint8_t[]> bytes_;
};

}  // namespace quillon
