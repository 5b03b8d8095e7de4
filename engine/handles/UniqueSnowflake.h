#pragma once
// Base of every document-side object addressed by an int32 handle: -1 until registered, -2
// after it was unregistered; document handles are 0 or more. GUI thread.

#include <cstdint>

namespace quillon {

class UniqueSnowflake {
 public:
  static constexpr std::int32_t kUnassigned = -1;
  static constexpr std::int32_t kUnregistered = -2;

  virtual ~UniqueSnowflake() = default;

  std::int32_t GetHandle() const { return handle_; }
  void SetHandle(std::int32_t handle) { handle_ = handle; }

 private:
  std::int32_t handle_ = kUnassigned;
};

}  // namespace quillon
