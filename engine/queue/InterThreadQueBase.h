#pragma once
// The byte-queue interface shared by the ring and the block queues: counted writes and reads of
// raw bytes. Each implementation states which thread may call what.

#include <cstdint>

namespace quillon {

class InterThreadQueBase {
 public:
  virtual void Write(std::int32_t count, const void* data) = 0;
  // Copies `count` bytes out; the caller never asks for more than ReadAvailable().
  virtual void Read(std::int32_t count, void* data) = 0;
  // Drops `count` readable bytes.
  virtual void Skip(std::int32_t count) = 0;
  virtual void Publish() = 0;
  virtual bool IsEmpty() const = 0;
  virtual std::int32_t ReadAvailable() const = 0;

 protected:
  // Never deleted through this interface.
  ~InterThreadQueBase() = default;
};

}  // namespace quillon
