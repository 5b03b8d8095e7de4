#include <gtest/gtest.h>

#include <cstdint>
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

// Two GUI threads paint at once: each writes its own tile, so neither sees the other's pixels.
TEST(PaintTileThreadTest, TwoThreadsPaintingAtOnceEachKeepTheirOwnPixels) {
  PaintTile::Acquire();
  bool kept[2] = {false, false};
  std::vector<std::thread> painters;
  for (int t = 0; t < 2; ++t)
    painters.emplace_back([t, &kept] {
      const auto colour = static_cast<std::uint32_t>(0x00102030 * (t + 1));
      bool same = true;
      for (int round = 0; round < 200; ++round) {
        platform::Surface* tile = PaintTile::Get();
        tile->Fill(colour);
        for (std::int32_t y = 0; y < kTileSize; ++y)
          for (std::int32_t x = 0; x < kTileSize; ++x) same = same && tile->Pixel(x, y) == colour;
      }
      kept[t] = same;
    });
  for (auto& p : painters) p.join();
  EXPECT_TRUE(kept[0]);
  EXPECT_TRUE(kept[1]);
  PaintTile::Release();
}

}  // namespace
}  // namespace quillon
