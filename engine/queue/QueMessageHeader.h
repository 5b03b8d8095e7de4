#pragma once
// The frame of every inter-thread message: int32 target handle, int32 id (MakeFourCC), int32
// payload length, then the payload; native little-endian, no padding.

#include <cstdint>

namespace quillon {

struct QueMessageHeader {
  std::int32_t handle;
  std::int32_t id;
  std::int32_t length;
};
static_assert(sizeof(QueMessageHeader) == 12);

inline constexpr std::int32_t kQueHeaderSize = 12;

// The largest payload a frame may carry: writers refuse larger messages, so the reader takes a
// larger length word for damage rather than wait for bytes that never come.
inline constexpr std::int32_t kMaxQuePayload = 16 * 1024 * 1024;

// Handle of the application on the GUI side and of the audio master on the DSP side.
inline constexpr std::int32_t kShellHandle = -4;

}  // namespace quillon
