#pragma once
// The 128 x 128 paint tile (32-bit, bottom-up rows) shared by every window object of every plug-in
// instance that paints on one thread: each painting thread has its own, so editors of several
// instances may paint at once on their own GUI threads. Tiles live while at least one window
// object does. Counting, lookup and release run under the tile lock; painting into a tile needs
// none, as only its own thread uses it.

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
  // The calling thread's tile (made on its first use), or null while no window object lives. Any
  // GUI thread.
  static platform::Surface* Get();
};

}  // namespace quillon
