#include <gtest/gtest.h>

#include <fstream>

#include "platform/gfx/DC.h"
#include "platform/gfx/PngDump.h"
#include "tests/support/TempFolder.h"

namespace quillon::platform {
namespace {

TEST(Drawing, BottomUpSurfaceStoresTheTopRowLast) {
  Surface s(4, 3, RowOrder::bottomUp);
  DC dc(s);
  dc.SetPixel(1, 0, 0xABCDEF);
  EXPECT_EQ(s.Bits()[2 * 4 + 1], 0xABCDEFu);
  EXPECT_EQ(s.Pixel(1, 0), 0xABCDEFu);
}

TEST(Drawing, ViewportAndClipBoundEveryDrawing) {
  Surface s(10, 10);
  DC dc(s);
  dc.SetViewportOrg({2, 3});
  dc.IntersectClipRect({0, 0, 4, 4});  // device (2,3)-(6,7)
  EXPECT_EQ(dc.ClipBox(), (RECT{0, 0, 4, 4}));
  dc.FillRect({-5, -5, 50, 50}, 1);
  int filled = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) filled += s.Pixel(x, y) == 1;
  EXPECT_EQ(filled, 16);
  EXPECT_EQ(s.Pixel(2, 3), 1u);
  EXPECT_FALSE(dc.RectVisible({4, 0, 8, 4}));
  dc.ResetClip();
  dc.SetViewportOrg({0, 0});
  // A horizontal line leaves out its end pixel.
  dc.MoveTo(0, 9);
  dc.LineTo(5, 9, 7);
  EXPECT_EQ(s.Pixel(4, 9), 7u);
  EXPECT_EQ(s.Pixel(5, 9), 0u);
}

TEST(Drawing, BlitCopiesOrAndsAndSkipsPixelsOutsideTheSource) {
  Surface src(4, 4, RowOrder::bottomUp), dst(8, 8);
  src.Fill(0x0F0F0F);
  DC from(src), to(dst);
  to.FillRect({0, 0, 8, 8}, 0xFF00FF);
  to.Blit(2, 2, 6, 6, from, 0, 0, RasterOp::bitAnd);
  EXPECT_EQ(dst.Pixel(2, 2), 0x0F000Fu);
  EXPECT_EQ(dst.Pixel(6, 6), 0xFF00FFu);  // beyond the 4 x 4 source
  to.Blit(0, 0, 2, 2, from, 3, 3);
  EXPECT_EQ(dst.Pixel(0, 0), 0x0F0F0Fu);
  EXPECT_EQ(dst.Pixel(1, 1), 0xFF00FFu);
}

TEST(Drawing, PngDumpWritesAPngFile) {
  Surface s(3, 2);
  s.Fill(0x102030);
  test::TempFolder folder;
  const std::string path = folder / "drawing_test.png";
  ASSERT_EQ(WritePng(s, path), "");
  std::ifstream in(path, std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
  EXPECT_NE(WritePng(s, "/nonexistent-dir/x.png"), "");
}

}  // namespace
}  // namespace quillon::platform
