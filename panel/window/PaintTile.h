#pragma once
// The one 128 x 128 paint tile of the process (32-bit, bottom-up rows), shared by every window
// object of every plug-in instance: it lives while at least one window object does. Creation and
// release run under the tile lock, because editors of several instances may open and close at
// once; painting uses the tile without the lock, on the GUI thread only.

#include <cstdint>

#include "platform/gfx/Surface.h"

namespace quillon {

inline constexpr std::int32_t kTileSize = 128;

class PaintTile {
 public:
  // Counts a living window object; the first creates the tile. Any thread.
  static void Acquire();
  // The last one frees it. Any thread.
  static void Release();
  // The tile, or null while no window object lives. GUI thread.
  static platform::Surface* Get();
};

}  // namespace quillon
