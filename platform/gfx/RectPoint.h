#pragma once
// The rectangle and point of the window system: int32 edges in window units, right and bottom
// exclusive. The project archive stores them raw (16 and 8 bytes, little-endian), so the layouts
// are fixed. Plain values, any thread.

#include <cstdint>

namespace quillon::platform {

struct RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  friend bool operator==(const RECT&, const RECT&) = default;
};

struct POINT {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const POINT&, const POINT&) = default;
};

static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8, "stored raw in archives");

}  // namespace quillon::platform
