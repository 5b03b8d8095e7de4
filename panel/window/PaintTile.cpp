#include "panel/window/PaintTile.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace quillon {

namespace {
std::mutex gTileLock;
int gLiving = 0;
// One tile per painting thread: editors of several instances may paint at once on their own GUI
// threads. A tile lives until the last window object goes.
std::map<std::thread::id, std::unique_ptr<platform::Surface>> gTiles;
}  // namespace

void PaintTile::Acquire() {
  std::lock_guard lock(gTileLock);
  ++gLiving;
}

void PaintTile::Release() {
  std::lock_guard lock(gTileLock);
  if (gLiving > 0 && --gLiving == 0) gTiles.clear();
}

platform::Surface* PaintTile::Get() {
  std::lock_guard lock(gTileLock);
  if (gLiving == 0) return nullptr;
  std::unique_ptr<platform::Surface>& tile = gTiles[std::this_thread::get_id()];
  if (!tile)
    tile = std::make_unique<platform::Surface>(kTileSize, kTileSize, platform::RowOrder::bottomUp);
  return tile.get();
}

}  // namespace quillon
