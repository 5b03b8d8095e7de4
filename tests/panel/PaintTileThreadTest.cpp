#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "panel/window/PaintTile.h"

namespace quillon {
namespace {

// Editors of several plug-in instances open and close on their own threads: the tile is made
// and freed under its lock, so the count never tears and the last one out frees it.
TEST(PaintTileThreadTest, EditorsOpeningAndClosingAtOnceLeaveNoTileBehind) {
  std::vector<std::thread> editors;
  for (int t = 0; t < 4; ++t)
    editors.emplace_back([] {
      for (int i = 0; i < 2000; ++i) {
        PaintTile::Acquire();
        PaintTile::Release();
      }
    });
  PaintTile::Acquire();  // one editor stays open throughout
  for (auto& e : editors) e.join();
  EXPECT_NE(PaintTile::Get(), nullptr);
  PaintTile::Release();
  EXPECT_EQ(PaintTile::Get(), nullptr);
}

}  // namespace
}  // namespace quillon
