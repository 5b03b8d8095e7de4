#include "panel/window/PaintTile.h"

#include <memory>
#include <mutex>

namespace quillon {

namespace {
std::mutex gTileLock;
int gLiving = 0;
std::unique_ptr<platform::Surface> gTile;
}  // namespace

void PaintTile::Acquire() {
  std::lock_guard lock(gTileLock);
  if (gLiving++ == 0)
    gTile = std::make_unique<platform::Surface>(kTileSize, kTileSize, platform::RowOrder::bottomUp);
}

void PaintTile::Release() {
  std::lock_guard lock(gTileLock);
  if (gLiving > 0 && --gLiving == 0) gTile.reset();
}

platform::Surface* PaintTile::Get() { return gTile.get(); }

}  // namespace quillon
